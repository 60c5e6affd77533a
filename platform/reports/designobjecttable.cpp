/*
 * Shows the objects of one report band as editable table rows and writes every valid edit straight
 * back to the object. SetBand sizes the table and FillRow copies an object into its cells, so a
 * row number is also the object's index in the band. Typed text and check boxes come back through
 * OnItemChanged and Apply, and combo boxes through OnChoice; both report with ObjectEdited. While
 * FillRow writes cells, filling_ is set so that the table's own changes are not taken for the
 * user's. Lengths are held in hundredths of a millimetre and are turned into text and back only
 * here.
 */
#include "platform/reports/designobjecttable.h"

#include "base/datetime.h"
#include "base/exception.h"
#include "platform/forms/TApplication.h"
#include "platform/reports/designpageview.h"
#include "platform/reports/fonts.h"
#include "platform/xml/xmldocument.h"

#include <QComboBox>
#include <QHeaderView>
#include <QRegularExpression>

#include <cmath>

namespace {

// One caption for each value of Column, in the same order; a new column needs its caption at the
// same place.
const QStringList kHeaders = {
    QStringLiteral("Tipo"),       QStringLiteral("Nombre"),   QStringLiteral("Izquierda"),
    QStringLiteral("Arriba"),     QStringLiteral("Ancho"),    QStringLiteral("Alto"),
    QStringLiteral("Texto"),      QStringLiteral("Fuente"),   QStringLiteral("Tamaño"),
    QStringLiteral("Negrita"),    QStringLiteral("Cursiva"),  QStringLiteral("Color"),
    QStringLiteral("Horizontal"), QStringLiteral("Vertical"), QStringLiteral("Ajuste"),
    QStringLiteral("Estirar"),    QStringLiteral("Relleno"),  QStringLiteral("Marco"),
    QStringLiteral("Grosor")};

// The position in this list is cast to THAlign in OnChoice, and FillRow selects by the enum's
// number, so the order must stay that of the enum.
const QStringList kHAligns = {QStringLiteral("Izquierda"), QStringLiteral("Centro"),
                              QStringLiteral("Derecha")};
// Tied to the numbers of TVAlign in the same way.
const QStringList kVAligns = {QStringLiteral("Arriba"), QStringLiteral("Centro"),
                              QStringLiteral("Abajo")};
// Frame sides in the order of their bits.
const QStringList kSides = {QStringLiteral("izquierda"), QStringLiteral("arriba"),
                            QStringLiteral("derecha"), QStringLiteral("abajo")};

// Tests one bit per side: 5 has bits 0 and 2 and gives "izquierda derecha". Without any bit the
// text is empty, which SidesOf reads back as no frame.
QString SidesText(int sides) {
    QStringList words;
    for (int i = 0; i < kSides.size(); ++i)
        if (sides & (1 << i))
            words << kSides[i];
    return words.join(' ');
}

// Reverse of SidesText. Words may be parted by spaces or commas and written in any case:
// "Izquierda, abajo" sets bits 1 and 8. A repeated side changes nothing, and one unknown word
// rejects the whole text.
int SidesOf(const QString& text) {
    int sides = fsNone;
    for (const QString& word :
         text.split(QRegularExpression(QStringLiteral("[\\s,]+")), Qt::SkipEmptyParts)) {
        const qsizetype i = kSides.indexOf(word.toLower());
        if (i < 0)
            throw Exception(QStringLiteral("Los lados del marco «%1» no son válidos: se "
                                           "escriben izquierda, arriba, derecha o abajo.")
                                .arg(text));
        sides |= 1 << i;
    }
    return sides;
}

// An empty text gives an invalid QColor where that is allowed, which stands for "no fill"; a font
// colour has no such state, so there an empty text raises.
QColor ColorOf(const QString& text, bool emptyAllowed) {
    if (text.trimmed().isEmpty() && emptyAllowed)
        return QColor();
    const QColor colour = QColor::fromString(text.trimmed());
    if (!colour.isValid())
        throw Exception(
            QStringLiteral("«%1» no es un color: se escribe #RRGGBB.").arg(text.trimmed()));
    return colour;
}

// Both limits are allowed values. A number too large for an int makes toInt fail and so raises
// like any other bad text.
int WholeNumber(const QString& text, int low, int high, const QString& what) {
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    if (!ok || n < low || n > high)
        throw Exception(QStringLiteral("%1 debe ser un número entero entre %2 y %3.")
                            .arg(what)
                            .arg(low)
                            .arg(high));
    return n;
}

bool Checked(const QTableWidgetItem& item) {
    return item.checkState() == Qt::Checked;
}

} // namespace

QString MillimetreText(int units) {
    // Two decimals are always written, so cutting zeros stops at the point at the latest: 1250
    // goes "12.50", "12.5", and 1000 goes "10.00", "10.", "10" with its own zero kept. The
    // separator is replaced last because the trimming looks for a point.
    QString text = QString::number(units / 100.0, 'f', 2);
    while (text.endsWith('0'))
        text.chop(1);
    if (text.endsWith('.'))
        text.chop(1);
    return text.replace('.', FormatSettings().DecimalSeparator);
}

int MillimetreUnits(const QString& text) {
    QString plain = text.trimmed();
    // A point typed by the user passes too, since only the configured separator is replaced.
    plain.replace(FormatSettings().DecimalSeparator, '.');
    bool ok = false;
    const double mm = plain.toDouble(&ok);
    if (!ok || !std::isfinite(mm) || mm < 0 || mm > 10000)
        throw Exception(QStringLiteral("«%1» no es una medida en milímetros.").arg(text.trimmed()));
    // Rounded, not cut: 0.29 * 100 is slightly below 29 in a double and would otherwise become 28.
    return int(std::lround(mm * 100));
}

TDesignObjectTable::TDesignObjectTable(QWidget* parent) : QTableWidget(parent) {
    setColumnCount(cCount);
    setHorizontalHeaderLabels(kHeaders);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    verticalHeader()->setVisible(false);
    // OnItemChanged raises on bad input, and an exception must not travel through Qt's signal
    // code, so the handler runs inside Guard.
    connect(this, &QTableWidget::itemChanged, this,
            [this](QTableWidgetItem* item) { Guard(this, [this, item] { OnItemChanged(item); }); });
}

void TDesignObjectTable::SetBand(TReportBand* band, int contentWidth) {
    // Only the pointer is kept. The table must be given another band, or null, before this one is
    // destroyed, and SetBand must be called again when objects are added or removed, because rows
    // are matched to objects by index.
    band_ = band;
    contentWidth_ = contentWidth;
    filling_ = true;
    setRowCount(band ? int(band->Objects().size()) : 0);
    filling_ = false;
    for (int row = 0; row < rowCount(); ++row)
        FillRow(row);
}

void TDesignObjectTable::RefreshRow(int row) {
    if (band_ && row >= 0 && row < rowCount())
        FillRow(row);
}

// Items are changed in place: a row is shown again from inside the item's own signal.
QTableWidgetItem* TDesignObjectTable::CellItem(int row, int column) {
    QTableWidgetItem* cell = item(row, column);
    if (!cell) {
        cell = new QTableWidgetItem();
        setItem(row, column, cell);
    }
    return cell;
}

void TDesignObjectTable::SetCell(int row, int column, const QString& text, bool editable) {
    QTableWidgetItem* cell = CellItem(row, column);
    cell->setFlags(editable ? (Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable)
                            : (Qt::ItemIsEnabled | Qt::ItemIsSelectable));
    // Removes the check box itself, not just its tick: a cell with no value in this role is drawn
    // without one. This matters when a row that showed a text object now shows a picture.
    cell->setData(Qt::CheckStateRole, QVariant());
    cell->setText(text);
}

void TDesignObjectTable::SetCheck(int row, int column, bool on) {
    QTableWidgetItem* cell = CellItem(row, column);
    // Not editable, so the user can only tick the box and not type text beside it.
    cell->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    cell->setText(QString());
    cell->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

void TDesignObjectTable::SetChoice(int row, int column, const QStringList& choices, int current) {
    auto* box = qobject_cast<QComboBox*>(cellWidget(row, column));
    // The box is made once per cell and reused on later fills. Its choices are added only here, so
    // a column must be given the same list each time.
    if (!box) {
        box = new QComboBox();
        box->addItems(choices);
        connect(box, &QComboBox::currentIndexChanged, this, [this, box, column](int index) {
            Guard(this, [this, box, column, index] {
                // The row of the box now: rows move when objects are removed.
                for (int r = 0; r < rowCount(); ++r)
                    if (cellWidget(r, column) == box)
                        OnChoice(r, column, index);
            });
        });
        setCellWidget(row, column, box);
    }
    // Selecting the object's present value must not come back as a choice by the user.
    const QSignalBlocker quiet(box);
    box->setCurrentIndex(current);
}

// Needs a band and a row within its objects; the callers see to both.
void TDesignObjectTable::FillRow(int row) {
    filling_ = true;
    const TReportObject& object = *band_->Objects()[size_t(row)];
    const auto* text = dynamic_cast<const TReportText*>(&object);
    SetCell(row, cKind, text ? QStringLiteral("Texto") : QStringLiteral("Imagen"), false);
    SetCell(row, cName, object.Name);
    SetCell(row, cLeft, MillimetreText(object.Left));
    SetCell(row, cTop, MillimetreText(object.Top));
    SetCell(row, cWidth, MillimetreText(object.Width));
    SetCell(row, cHeight, MillimetreText(object.Height));
    // Only the first line fits in the cell, so a text of two or more lines is read-only here.
    SetCell(row, cText, object.Lines().value(0), object.Lines().size() <= 1);
    SetCell(row, cFill, object.FillColor.isValid() ? object.FillColor.name() : QString());
    SetCell(row, cFrame, SidesText(object.FrameSides));
    SetCell(row, cFrameWidth, MillimetreText(object.FrameWidth));
    if (text) {
        // A family that is not in the list gives -1 and is shown as the first entry; the object
        // keeps its own family until the user picks another.
        SetChoice(row, cFont, ReportFontFamilies(),
                  std::max(0, int(ReportFontFamilies().indexOf(text->FontFamily))));
        SetCell(row, cSize, QString::number(text->FontSize));
        SetCheck(row, cBold, text->Bold);
        SetCheck(row, cItalic, text->Italic);
        SetCell(row, cColor, text->Color.name());
        SetChoice(row, cHAlign, kHAligns, int(text->HAlign));
        SetChoice(row, cVAlign, kVAligns, int(text->VAlign));
        SetCheck(row, cWordWrap, text->WordWrap);
        SetCheck(row, cStretch, text->Stretch);
    } else {
        // A picture has none of these properties. The combo boxes must be removed because the row
        // may have belonged to a text object before.
        for (const int column :
             {cFont, cSize, cBold, cItalic, cColor, cHAlign, cVAlign, cWordWrap, cStretch}) {
            removeCellWidget(row, column);
            SetCell(row, column, QString(), false);
        }
    }
    filling_ = false;
}

// Stores one edit and shows the row again. Apply parses before it assigns, so a rejected value
// leaves the object as it was and the refill brings back the old text before the exception goes on
// to Guard. After a valid edit the refill shows what was really stored: "12.50" turns into "12,5",
// and a position beyond the band's edge into the nearest one allowed.
void TDesignObjectTable::OnItemChanged(QTableWidgetItem* item) {
    if (filling_ || !band_)
        return;
    const int row = item->row();
    TReportObject& object = *band_->Objects()[size_t(row)];
    try {
        Apply(object, item->column(), *item);
    } catch (...) {
        FillRow(row);
        throw;
    }
    FillRow(row);
    emit ObjectEdited(row);
}

void TDesignObjectTable::Apply(TReportObject& object, int column, const QTableWidgetItem& item) {
    const QString value = item.text();
    CheckXmlText(value); // the design's file could not carry it
    auto* text = dynamic_cast<TReportText*>(&object);
    switch (column) {
    case cName:
        object.Name = value.trimmed();
        break;
    case cLeft:
    case cTop: {
        const int wanted = MillimetreUnits(value);
        // The typed position is absolute but MoveInBand takes offsets and does the limiting. With
        // Left at 1000, typing "12,5" asks for 1250 and gives a dx of 250.
        const int dx = column == cLeft ? wanted - object.Left : 0;
        const int dy = column == cTop ? wanted - object.Top : 0;
        MoveInBand(object, *band_, contentWidth_, dx, dy);
        break;
    }
    case cWidth:
        ResizeInBand(object, *band_, contentWidth_, MillimetreUnits(value) - object.Width, 0);
        break;
    case cHeight:
        ResizeInBand(object, *band_, contentWidth_, 0, MillimetreUnits(value) - object.Height);
        break;
    case cText:
        // An object without lines gets its first one here; otherwise only the first is replaced.
        if (object.Lines().isEmpty())
            object.Lines() << value;
        else
            object.Lines()[0] = value;
        break;
    case cFill:
        object.FillColor = ColorOf(value, true);
        break;
    case cFrame:
        object.FrameSides = SidesOf(value);
        break;
    case cFrameWidth:
        // A frame is at most 1000 units thick, which is 10 mm: typing 25 stores 1000 without an
        // error.
        object.FrameWidth = std::min(MillimetreUnits(value), 1000);
        break;
    default:
        // The columns left over belong to text objects alone, so for a picture nothing is stored.
        if (!text)
            return;
        if (column == cSize)
            text->FontSize = WholeNumber(value, 1, 200, QStringLiteral("El tamaño de la fuente"));
        else if (column == cColor)
            text->Color = ColorOf(value, false);
        else if (column == cBold)
            text->Bold = Checked(item);
        else if (column == cItalic)
            text->Italic = Checked(item);
        else if (column == cWordWrap)
            text->WordWrap = Checked(item);
        else if (column == cStretch)
            text->Stretch = Checked(item);
    }
}

void TDesignObjectTable::OnChoice(int row, int column, int index) {
    // The index is -1 when a combo box has no current entry; there is nothing to store then.
    if (filling_ || !band_ || index < 0)
        return;
    auto* text = dynamic_cast<TReportText*>(band_->Objects()[size_t(row)].get());
    if (!text)
        return;
    if (column == cFont)
        text->FontFamily = ReportFontFamilies().value(index);
    else if (column == cHAlign)
        text->HAlign = THAlign(index);
    else if (column == cVAlign)
        text->VAlign = TVAlign(index);
    // The row is not filled again, since the box already shows the chosen value.
    emit ObjectEdited(row);
}
