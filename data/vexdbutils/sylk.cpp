/*
 * Turns a dataset into SYLK text, with a title row and then the cells of each record. ExportSylk
 * picks the fields, settles a cell kind for each once and walks the dataset, while SylkWriter
 * builds the records, encodes them and collects the bytes in a buffer. The buffer goes to the
 * stream whenever it reaches 64 KB, so Flush, or End which calls it, has to run last or the tail
 * is lost.
 */
#include "data/vexdbutils/sylk.h"

#include "base/codepages.h"
#include "base/format.h"
#include "base/streams.h"
#include "platform/dataset/TDataSet.h"
#include "platform/dataset/TField.h"

#include <cmath>
#include <vector>

namespace {

enum class CellKind { Number, Date, Text };

CellKind KindOf(const TField* field) {
    switch (field->DataType()) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftAutoInc:
    case ftLargeint:
        return CellKind::Number;
    case ftDate:
    case ftTime:
    case ftDateTime:
        return CellKind::Date;
    // Types not listed above go out as their display text.
    default:
        return CellKind::Text;
    }
}

// A text between double quotes that cannot end its record early: ";" is the format's
// field separator (doubled inside a value) and a line break would end the record.
void AppendQuoted(QString& line, const QString& text) {
    line += QLatin1Char('"');
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u';') {
            line += QLatin1String(";;");
        } else if (c == u'\r' || c == u'\n') {
            // CR LF counts as one break, so it gives one blank and not two.
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            line += QLatin1Char(' ');
        } else {
            line += c;
        }
    }
    line += QLatin1Char('"');
}

// Numbers and day numbers with "." whatever the fixed decimal setting: the texts carry no
// thousands separator, so the only "," is the decimal one.
QString WithDecimalPoint(QString text) {
    return text.replace(u',', u'.');
}

class SylkWriter {
public:
    explicit SylkWriter(TStream* stream) : stream_(stream) {}

    void Header() {
        Line(QStringLiteral("ID;PWXL;N;E"));
        // Date cells name this format as P0, counted from 0, so it has to stay the first P record.
        Line(QStringLiteral("P;Pdd/mm/yyyy"));
    }

    void Titles(const std::vector<TField*>& fields) {
        for (std::size_t k = 0; k < fields.size(); ++k) {
            QString line = CellStart(1, k);
            line += QLatin1String(";K");
            AppendQuoted(line, fields[k]->DisplayLabel());
            Line(line);
        }
    }

    void Row(int y, const std::vector<TField*>& fields, const std::vector<CellKind>& kinds) {
        for (std::size_t k = 0; k < fields.size(); ++k)
            Cell(y, k, fields[k], kinds[k]);
    }

    void End() {
        Line(QStringLiteral("E"));
        Flush();
    }

    void Flush() {
        if (buffer_.isEmpty())
            return;
        stream_->WriteBytes(buffer_);
        buffer_.clear();
    }

private:
    static constexpr qsizetype kFlushSize = 64 * 1024;

    // "C;" with the row's Y part on its first cell.
    static QString CellStart(int y, std::size_t k) {
        // For row 2 this gives "C;Y2;X1", then "C;X2" and so on: later cells inherit the row from
        // the first.
        QString start = QStringLiteral("C;");
        if (k == 0)
            start += QLatin1Char('Y') + QString::number(y) + QLatin1Char(';');
        return start + QLatin1Char('X') + QString::number(k + 1);
    }

    // NaN and the infinities have no number text a reader takes: they go as empty cells.
    static bool HasValue(const TField* field, CellKind kind) {
        return !field->IsNull() && (kind != CellKind::Number || std::isfinite(field->AsFloat()));
    }

    void Cell(int y, std::size_t k, const TField* field, CellKind kind) {
        QString line = CellStart(y, k);
        // An empty cell still writes its record, because the first one of a row carries the Y
        // part.
        if (!HasValue(field, kind)) {
            Line(line);
            return;
        }
        switch (kind) {
        case CellKind::Number:
            line += QLatin1String(";K") + WithDecimalPoint(field->AsString());
            break;
        case CellKind::Date:
            // The position moves to a format record: "C;Y2;X1" becomes "F;Y2;X1" and then
            // "F;P0;Y2;X1". The value record after it needs no X or Y, as it applies to the cell
            // just set.
            line.replace(0, 1, QLatin1Char('F'));
            line.insert(2, QLatin1String("P0;"));
            Line(line);
            line = QLatin1String("C;K") + WithDecimalPoint(FloatToStr(field->AsDateTime()));
            break;
        case CellKind::Text:
            line += QLatin1String(";K");
            AppendQuoted(line, field->DisplayText());
            break;
        }
        Line(line);
    }

    void Line(const QString& text) {
        // Encoded per record, so the limit below counts bytes; a character outside Windows-1252 is
        // replaced.
        buffer_ += EncodeText(text, 1252, Unmappable::Replace);
        buffer_ += "\r\n";
        if (buffer_.size() >= kFlushSize)
            Flush();
    }

    TStream* stream_;
    QByteArray buffer_;
};

std::vector<TField*> ExportedFields(const TDataSet* dataSet, bool includeHidden,
                                    const QList<int>& columns) {
    std::vector<TField*> fields;
    if (columns.isEmpty()) {
        for (TField* field : dataSet->Fields())
            if (includeHidden || field->Visible())
                fields.push_back(field);
    } else {
        // Listed columns are taken in the given order, hidden ones too, whatever includeHidden
        // says. The index is not checked, so it must be a valid field position.
        for (int index : columns)
            fields.push_back(dataSet->Fields()[index]);
    }
    return fields;
}

} // namespace

int ExportSylk(TDataSet* dataSet, TStream* stream, bool includeHidden, QList<int> columns) {
    dataSet->First();
    SylkWriter writer(stream);
    int rows = 0;
    try {
        writer.Header();
        const std::vector<TField*> fields = ExportedFields(dataSet, includeHidden, columns);
        std::vector<CellKind> kinds;
        for (const TField* field : fields)
            kinds.push_back(KindOf(field));
        writer.Titles(fields);
        for (; !dataSet->Eof(); dataSet->Next()) {
            // Counted before the write: the titles hold row 1, so the first record makes rows 1
            // and goes to row 2.
            ++rows;
            writer.Row(rows + 1, fields, kinds);
        }
    } catch (...) {
        writer.Flush(); // what was written stays in the stream
        throw;
    }
    writer.End();
    return rows;
}
