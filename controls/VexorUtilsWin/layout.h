#pragma once

#include <QSize>
#include <QString>
#include <QStringList>

class QObject;
class QWidget;
class TDataSource;
class TField;

// Building an input form from an open dataset and sizing containers for their content.

// Where a labelled field of the given size goes in a container: below the lowest control
// of the rightmost column, a new column once the column would pass the height limit.
struct TFieldPlace {
    int left = -1;
    int top = -1;
    int column = 0;
    int right = 0;  // the content's right edge with the new field, margin included
    int bottom = 0; // the same for the bottom
};

// Layout constants in pixels.
constexpr int kFieldLabelOffset = 123;
constexpr int kFieldRightMargin = 6;
constexpr int kFieldGap = 4;
constexpr int kFirstColumnLeft = 129;
constexpr int kColumnPitch = 137;
constexpr int kFieldLabelWidth = 120;
constexpr int kFieldLabelFontSize = 8;

TFieldPlace BuscarHuecoCampo(QWidget* container, int labelOffset, int width, int limit, int height);

// The container a field goes into: a panel or tab sheet itself; in a page control the page
// captioned with the group (made when missing; a memo field without group gets a page of
// its own), or the first page, or a new hidden-tab page "General". Raises for any other
// kind of container.
QWidget* GetInsWinCtl(QWidget* container, const TField* field, QString group);

// One captioned edit per visible field (a memo filling a page of its own), placed in
// columns; or, as grid, one framework grid filling the container. extraWidth and
// extraHeight say by how much the containers' client areas are too small.
void CrearCamposFromDataset(TDataSource* source, QWidget* container, bool asGrid, int limit,
                            int& extraWidth, int& extraHeight);

// The same for the named fields of the source's dataset, in the order given (a name the
// dataset lacks is skipped): for a window that shows chosen columns on each page.
void CrearCamposDeLista(TDataSource* source, QWidget* container, const QStringList& names,
                        int limit, int& extraWidth, int& extraHeight);

// The class name without its first letter and the first number from 0 that no component
// of its owner bears as a name; empty without component or owner.
QString NombreLibreComponente(const QObject* component);

// The size a control and its content need: aligned children summed by their alignment,
// the rest by their extent; contentOnly leaves out the control's own size.
QSize CalcularTamanoContenido(const QWidget* control, bool contentOnly);
