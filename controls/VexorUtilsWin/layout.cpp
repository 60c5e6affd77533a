/*
 * Builds data-bound input controls for a dataset's fields and works out how much room a tree of
 * controls needs. The two creation functions gather a list of fields and pass it to CreateFields,
 * which asks GetInsWinCtl for each field's container and then makes a memo or a labelled edit; the
 * grid route skips that list. No layout state is kept between fields: BuscarHuecoCampo reads the
 * controls already in the container each time, so an edit has to be positioned and shown before
 * the next one is placed. Sizing is a recursion between CalcularTamanoContenido and ContentSums,
 * which adds up the children by their alignment.
 */
#include "controls/VexorUtilsWin/layout.h"

#include "base/exception.h"
#include "controls/vexdbedit.h"
#include "controls/vexdbgrid.h"
#include "controls/vexdbmemo.h"
#include "data/vexdbdic.h"
#include "fbaccess/IBCustomDataSet.h"
#include "platform/dataset/TDataSet.h"
#include "platform/dataset/TDataSource.h"
#include "platform/dataset/TField.h"
#include "platform/forms/TAlignLayout.h"
#include "platform/forms/TForm.h"
#include "platform/forms/TPageControl.h"
#include "platform/forms/TPanel.h"
#include "platform/forms/controlfacts.h"

#include <QAbstractItemView>
#include <QToolButton>

#include <algorithm>

namespace {

bool IsMemoField(const TField* field) {
    return field && (field->DataType() == ftMemo || field->DataType() == ftWideMemo);
}

// Edges that merely meet count as touching: a control ending at 24 blocks a field with top 24 but
// not one with top 25.
bool Touches(const QRect& a, int left, int top, int right, int bottom) {
    return a.left() <= right && a.left() + a.width() >= left && a.top() <= bottom &&
           a.top() + a.height() >= top;
}

QList<QWidget*> WindowedChildren(const QWidget* container) {
    QList<QWidget*> out;
    for (QWidget* child : ChildControls(container))
        if (IsWinControl(child))
            out.append(child);
    return out;
}

// Edit size from the container's font: 15 x its point size by its size + 12.
QSize DefaultFieldSize(const QWidget* container) {
    const int points = container->font().pointSize();
    // pointSize() is -1 for a font set in pixels. The fallback equals the result for 8 points: 15
    // x 8 = 120 by 8 + 12 = 20.
    if (points <= 0)
        return QSize(120, 20);
    return QSize(15 * points, points + 12);
}

// Null when the dataset is no TIBCustomDataSet or its DicInterno is no TDicInterno; callers then
// do without group names and widths.
TDicInterno* Dictionary(TDataSet* dataSet) {
    const auto* ib = qobject_cast<const TIBCustomDataSet*>(dataSet);
    return ib ? qobject_cast<TDicInterno*>(ib->DicInterno()) : nullptr;
}

TTabSheet* AddPage(TPageControl* pages, const QString& caption) {
    auto* page = new TTabSheet(pages);
    page->SetCaption(caption);
    return page;
}

// Binds a grid already standing in the container to the source instead of adding a second one, so
// a repeated call only changes the data source. A null field is passed on because the group comes
// from the whole dictionary, not from one field.
void CreateGrid(TDataSource* source, QWidget* container, TDicInterno* dic) {
    QWidget* c = GetInsWinCtl(container, nullptr, dic ? dic->NombreGrupo : QString());
    TVexDBGrid* grid = nullptr;
    for (QWidget* child : ChildControls(c))
        if ((grid = qobject_cast<TVexDBGrid*>(child)))
            break;
    if (!grid) {
        grid = new TVexDBGrid(ClientWidget(c));
        SetAlign(grid, alClient);
        grid->setObjectName(NombreLibreComponente(grid));
        grid->SetOptions(grid->Options() | dgAlwaysShowEditor);
        grid->show();
    }
    grid->SetDataSource(source);
}

void CreateMemo(TDataSource* source, QWidget* c, const TField* field) {
    auto* memo = new TVexDBMemo(ClientWidget(c));
    memo->SetDataSource(source);
    memo->SetDataField(field->FieldName());
    SetAlign(memo, alClient);
    memo->show();
}

// Places one edit and its label, and raises the extra sizes to the largest shortfall met so far.
// They are maxima, not sums, since fields may land on different pages: a client 300 wide and a
// place ending at 529 ask for 229, and a later field needing 50 leaves that as it is.
void CreateEdit(TDataSource* source, QWidget* c, const TField* field, QSize size, int limit,
                int& extraWidth, int& extraHeight) {
    // The search runs before the edit is made, otherwise the new edit would be among the children
    // and count as an obstacle to itself.
    const TFieldPlace place =
        BuscarHuecoCampo(c, kFieldLabelOffset, size.width(), limit, size.height());
    auto* edit = new TVexDBEdit(ClientWidget(c));
    edit->SetDataSource(source);
    edit->SetDataField(field->FieldName());
    edit->setGeometry(place.left, place.top, size.width(), size.height());
    edit->SetReadOnlyColor(clBtnFace);
    const QSize client = ClientSize(c);
    if (client.width() < place.right)
        extraWidth = std::max(extraWidth, place.right - client.width());
    if (client.height() < place.bottom)
        extraHeight = std::max(extraHeight, place.bottom - client.height());
    // A widget added to a parent already on screen stays hidden until shown, and the search for
    // the next field passes over hidden controls when it looks for the last column.
    edit->show();
    auto* label = new TVexLabel(ClientWidget(c));
    label->SetWidth(kFieldLabelWidth);
    label->SetVexDBEdit(edit);
    label->SetDBEditCaption(QStringLiteral("FieldName"));
    QFont font = label->font();
    font.setPointSize(kFieldLabelFontSize);
    label->setFont(font);
    label->show();
}

void CreateFields(TDataSource* source, QWidget* container, const QList<const TField*>& fields,
                  TDicInterno* dic, int limit, int& extraWidth, int& extraHeight);

} // namespace

// Starts under the lowest control of the rightmost column and moves until the field and the label
// area to its left touch nothing. In an empty container a 120 x 20 field gets left 129, top 4,
// right 129 + 120 + 6 = 255 and bottom 4 + 20 + 4 = 28.
TFieldPlace BuscarHuecoCampo(QWidget* container, int labelOffset, int width, int limit,
                             int height) {
    TFieldPlace p;
    const QWidget* last = nullptr;
    const QList<QWidget*> children = WindowedChildren(container);
    for (const QWidget* child : children) {
        if (!ControlVisible(child))
            continue;
        p.bottom = std::max(p.bottom, child->y() + child->height() + kFieldGap);
        p.right = std::max(p.right, child->x() + child->width() + kFieldRightMargin);
        // Rightmost wins first, lowest second, so a tall column further left does not draw the new
        // field back to it.
        if (child->x() > p.left || (child->x() == p.left && child->y() > p.top)) {
            last = child;
            p.left = child->x();
            p.top = child->y();
        }
    }
    if (last) {
        p.top = last->y() + last->height() + kFieldGap;
    } else {
        p.left = kFirstColumnLeft;
        p.top = kFieldGap;
    }
    // Each pass moves the place down past an obstacle or right into another column, never back, so
    // the search ends. After a move both tests run again, because the new place may break the
    // limit or touch another control.
    for (bool moved = true; moved;) {
        moved = false;
        // The first test asks whether the field fits in an empty column with a gap above and
        // below. Without it a field taller than the limit would start new columns for ever; such a
        // field simply runs past the limit.
        if (height + 8 < limit && p.top + height + kFieldGap > limit) {
            p.top = kFieldGap;
            // Integer division turns the left edge into a column number: 129 gives 1 and a new
            // left of 137 + 129 = 266. With 120-wide edits in the first column and a label offset
            // of 123, the label area then starts at 143 and touches them (they end at 249), so the
            // search runs down that column and wraps again: 266 / 129 = 2, left 403.
            p.column = p.left / kFirstColumnLeft;
            p.left = kColumnPitch * p.column + kFirstColumnLeft;
            moved = true;
            continue;
        }
        // Hidden controls block a place here too, although the scan above ignored them.
        for (const QWidget* child : children)
            if (Touches(child->geometry(), p.left - labelOffset, p.top, p.left + width,
                        p.top + height)) {
                p.top = child->y() + child->height() + kFieldGap;
                moved = true;
                break;
            }
    }
    // The edges found so far cover the existing controls; the new field may extend them or lie
    // inside them.
    p.bottom = std::max(p.bottom, p.top + height + kFieldGap);
    p.right = std::max(p.right, p.left + width + kFieldRightMargin);
    return p;
}

QWidget* GetInsWinCtl(QWidget* container, const TField* field, QString group) {
    QWidget* result = nullptr;
    if (qobject_cast<TTabSheet*>(container) || qobject_cast<TPanel*>(container)) {
        result = container;
    } else if (auto* pages = qobject_cast<TPageControl*>(container)) {
        // The group is a by-value parameter so that a memo can borrow its field's label as page
        // caption; a later memo with the same label then finds that page again.
        if (group.isEmpty() && IsMemoField(field))
            group = field->DisplayLabel();
        if (!group.isEmpty()) {
            for (int i = 0; i < pages->PageCount() && !result; ++i)
                if (pages->Pages(i)->Caption() == group)
                    result = pages->Pages(i);
            if (!result)
                result = AddPage(pages, group);
        } else if (pages->PageCount() > 0) {
            result = pages->Pages(0);
        } else {
            // The single page needs no tab to choose it. Later fields without a group find it
            // through the first-page branch above, so it is made only once.
            auto* page = AddPage(pages, QStringLiteral("General"));
            page->SetTabVisible(false);
            result = page;
        }
    } else {
        // A null container fails the casts above and ends here too, reported as "nil".
        throw Exception(
            QStringLiteral("No se puede usar controles de tipo ") +
            QString::fromLatin1(container ? container->metaObject()->className() : "nil") +
            QStringLiteral(" en la función GetInsWinCtl"));
    }
    if (!result)
        throw Exception(QStringLiteral(
            "No se puede encontrar ningún contenedor para colocar el campo de introducida"));
    return result;
}

void CrearCamposFromDataset(TDataSource* source, QWidget* container, bool asGrid, int limit,
                            int& extraWidth, int& extraHeight) {
    // Cleared before the checks, so the caller gets zeros for a grid as well, which fills its
    // container and asks for no extra room.
    extraWidth = 0;
    extraHeight = 0;
    TDataSet* dataSet = source ? source->DataSet() : nullptr;
    if (!dataSet || !dataSet->Active())
        throw Exception(QStringLiteral("Solo se puede crear los campos de introducida desde un "
                                       "dataset abierto (VexorUtilsWin.CrearCamposFromDataset)"));
    TDicInterno* dic = Dictionary(dataSet);
    if (asGrid) {
        CreateGrid(source, container, dic);
        return;
    }
    QList<const TField*> fields;
    for (int i = 0; i < dataSet->FieldCount(); ++i)
        if (dataSet->Fields()[i]->Visible())
            fields << dataSet->Fields()[i];
    CreateFields(source, container, fields, dic, limit, extraWidth, extraHeight);
}

void CrearCamposDeLista(TDataSource* source, QWidget* container, const QStringList& names,
                        int limit, int& extraWidth, int& extraHeight) {
    // Unlike CrearCamposFromDataset, a missing dataset is passed over silently, and neither an
    // open dataset nor a visible field is required. A name listed twice gives two controls.
    extraWidth = 0;
    extraHeight = 0;
    TDataSet* dataSet = source ? source->DataSet() : nullptr;
    if (!dataSet)
        return;
    QList<const TField*> fields;
    for (const QString& name : names)
        if (const TField* field = dataSet->FindField(name))
            fields << field;
    CreateFields(source, container, fields, Dictionary(dataSet), limit, extraWidth, extraHeight);
}

namespace {

void CreateFields(TDataSource* source, QWidget* container, const QList<const TField*>& fields,
                  TDicInterno* dic, int limit, int& extraWidth, int& extraHeight) {
    // The standard size comes from the font of the container passed in, not from that of the page
    // a field ends up on, so fields on different pages share it.
    const QSize standard = DefaultFieldSize(container);
    for (const TField* field : fields) {
        const TCampo* entry = dic ? dic->FindCampo(field->FieldName()) : nullptr;
        QWidget* c = GetInsWinCtl(container, field, entry ? entry->NombreGrupo : QString());
        if (IsMemoField(field)) {
            CreateMemo(source, c, field);
            continue;
        }
        QSize size = standard;
        // A dictionary width replaces only the width; zero or less keeps the standard one.
        if (entry && entry->Anchura > 0)
            size.setWidth(entry->Anchura);
        CreateEdit(source, c, field, size, limit, extraWidth, extraHeight);
    }
}

} // namespace

QString NombreLibreComponente(const QObject* component) {
    const QObject* owner = component ? ComponentOwner(component) : nullptr;
    if (!owner)
        return QString();
    // TVexDBGrid, for example, gives the base VexDBGrid.
    const QString base = QString::fromLatin1(component->metaObject()->className()).mid(1);
    return UniqueOwnedName(owner, base, true);
}

namespace {

struct ContentSums {
    int clientW = 0, clientH = 0, sideW = 0, sideH = 0, barW = 0, barH = 0, maxRight = 0,
        maxBottom = 0;

    // Sorts one child into the sums. Its needs come from CalcularTamanoContenido, which comes back
    // here for the child's own children.
    void Add(const QWidget* part) {
        const QSize s = CalcularTamanoContenido(part, false);
        // Pages of a page control share one area, so as client parts they count by the largest and
        // are not added up.
        const TAlign align = qobject_cast<const TTabSheet*>(part) ? alClient : Align(part);
        switch (align) {
        case alClient:
            clientW = std::max(clientW, s.width());
            clientH = std::max(clientH, s.height());
            break;
        case alLeft:
        case alRight:
            // Parts at the sides stand next to each other, so their present widths add up while
            // the tallest content sets the height. Top and bottom parts do the same with the axes
            // swapped.
            sideW += part->width();
            sideH = std::max(sideH, s.height());
            break;
        case alTop:
        case alBottom:
            barW = std::max(barW, s.width());
            barH += part->height();
            break;
        default:
            maxRight = std::max(maxRight, part->x() + s.width());
            maxBottom = std::max(maxBottom, part->y() + s.height());
        }
    }
    QSize Size() const {
        // A side part 100 wide, client content of 300 x 200 and a top bar 30 high needing 350 give
        // max(100 + 300, 350) = 400 by 30 + 200 = 230. Unaligned children only push the result out
        // to their far edges.
        return QSize(std::max({sideW + clientW, barW, maxRight}),
                     std::max(barH + std::max(clientH, sideH), maxBottom));
    }
};

// Forms fill their window: their content always counts, whatever their alignment.
bool LooksAtContent(const QWidget* x) {
    return IsWinControl(x) && (Align(x) != alNone || qobject_cast<const TForm*>(x)) &&
           !qobject_cast<const QAbstractItemView*>(x);
}

QSize ContentSize(const QWidget* x) {
    ContentSums sums;
    // Pages other than the current one are hidden, yet they count, so that the page control is
    // large enough for whichever page is opened.
    for (const QWidget* part : ChildControls(x))
        if (ControlVisible(part) || qobject_cast<const TTabSheet*>(part))
            sums.Add(part);
    QSize size = sums.Size();
    const auto* pages = qobject_cast<const TPageControl*>(x);
    // The additions for the page control's surround apply only on an axis that has content, so one
    // with empty pages keeps 0 there.
    if (pages && pages->PageCount() > 0) {
        const TTabSheet* first = pages->Pages(0);
        if (first->width() > 0 && first->height() < 1) {
            if (size.width() > 0)
                size.rwidth() += pages->width() - first->width();
            if (size.height() > 0)
                size.rheight() += pages->height() - first->height();
        } else if (size.height() > 0) {
            size.rheight() += 30;
        }
    }
    return size;
}

} // namespace

QSize CalcularTamanoContenido(const QWidget* x, bool contentOnly) {
    if (!x || !(qobject_cast<const TTabSheet*>(x) || ControlVisible(x)))
        return QSize(0, 0);
    QSize size(0, 0);
    if (LooksAtContent(x))
        size = ContentSize(x);
    const auto* edit = qobject_cast<const TVexDBEdit*>(x);
    const int button = edit && ControlVisible(edit->Button()) ? edit->Button()->width() : 0;
    const TAlign align = Align(x);
    if (!contentOnly) {
        // An aligned control is stretched by its parent along one or both axes, so its present
        // size there says nothing about its needs and the content's size stays. A top bar keeps
        // its own height but takes its width from its content; a client control takes both from
        // its content.
        if (align == alNone || align == alTop || align == alBottom)
            size.setHeight(x->height());
        if (align == alNone || align == alLeft || align == alRight)
            size.setWidth(x->width() + button);
    }
    // The minimum applies with contentOnly as well. An edit with content width 0, minimum 80 and a
    // visible button of 20 gives 100.
    if (x->minimumWidth() > size.width())
        size.setWidth(x->minimumWidth() + button);
    if (x->minimumHeight() > size.height())
        size.setHeight(x->minimumHeight());
    return size;
}
