#pragma once

#include <QString>

class QWidget;
class TDataSource;
class TVexDBEdit;

// A data edit on the field, with its caption on its left, on the row'th line of the page.
TVexDBEdit* EditConEtiqueta(QWidget* page, TDataSource* source, const QString& field,
                            const QString& caption, int row, int width);
