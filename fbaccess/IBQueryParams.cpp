#include "fbaccess/IBQueryParams.h"

#include "fbaccess/IB.h"
#include "fbaccess/IBSQLDA.h"
#include "platform/dataset/TParams.h"

#include <QStringList>

namespace {

const QString kEmptyBlock = QStringLiteral("BEGIN END");

bool IsBlank(QChar c) {
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') ||
           c == QLatin1Char('\r');
}

// Reads the words of a text until the AS that ends an EXECUTE BLOCK's header.
class BlockScanner {
public:
    explicit BlockScanner(const QString& text) : text_(text) {}

    TExecuteBlockSplit Run() {
        while (pos_ < text_.size()) {
            if (SkipOpaque())
                continue;
            const QChar c = text_[pos_++];
            if (!IsBlank(c)) {
                word_ += c;
                continue;
            }
            if (c == QLatin1Char('\r') && pos_ < text_.size() && text_[pos_] == QLatin1Char('\n'))
                ++pos_;
            if (EndWord())
                break;
        }
        return split_;
    }

private:
    // Comments and quoted texts: copied, but neither start nor end a word.
    bool SkipOpaque() {
        const QStringView rest = QStringView(text_).mid(pos_);
        if (rest.startsWith(QLatin1String("/*")))
            SkipTo(QStringLiteral("*/"), 2);
        else if (rest.startsWith(QLatin1String("--")))
            SkipTo(QStringLiteral("\n"), 2);
        else if (rest.startsWith(QLatin1Char('"')) || rest.startsWith(QLatin1Char('\'')))
            SkipTo(QString(rest.front()), 1);
        else
            return false;
        return true;
    }

    void SkipTo(const QString& end, int openingLength) {
        const qsizetype at = text_.indexOf(end, pos_ + openingLength);
        pos_ = at < 0 ? text_.size() : at + end.size();
    }

    // True when scanning ends: the text is no EXECUTE BLOCK, or its header just ended.
    bool EndWord() {
        if (word_.isEmpty())
            return false;
        words_ << word_.toUpper();
        word_.clear();
        if (words_.size() == 2 &&
            !(words_[0] == QLatin1String("EXECUTE") && words_[1] == QLatin1String("BLOCK")))
            return true;
        if (words_.size() >= 3 && words_.back() == QLatin1String("AS")) {
            split_.head = text_.left(pos_) + kEmptyBlock;
            split_.body = text_.mid(pos_);
            return true;
        }
        return false;
    }

    const QString& text_;
    qsizetype pos_ = 0;
    QString word_;
    QStringList words_;
    TExecuteBlockSplit split_{text_, QString()};
};

// The collection keeps a name as written; the statement upper-cases unquoted names and
// keeps quoted ones: the name as written first, then as an unquoted one.
TIBSQLVAR* StatementParam(const TIBSQLDA& statementParams, const QString& name) {
    QString inner = name;
    inner.replace(QLatin1String("\""), QLatin1String("\"\""));
    TIBSQLVAR* var = statementParams.VarByName(QLatin1Char('"') + inner + QLatin1Char('"'));
    return var ? var : statementParams.VarByName(name);
}

void CopyValue(const TParam& param, TIBSQLVAR& var) {
    if (param.IsNull()) {
        var.Clear();
        return;
    }
    switch (param.DataType()) {
    case ftString:
    case ftMemo:
        var.SetAsString(param.AsString());
        return;
    case ftBoolean:
        // A Firebird 3 BOOLEAN takes the truth value; other columns a small integer.
        if (var.SQLType() == SQL_BOOLEAN)
            var.SetAsBoolean(param.AsBoolean());
        else
            var.SetAsShort(param.AsBoolean() ? 1 : 0);
        return;
    case ftSmallint:
    case ftWord:
        var.SetAsShort(qint16(param.AsInteger()));
        return;
    case ftInteger:
        var.SetAsLong(param.AsInteger());
        return;
    case ftLargeint:
        var.SetAsInt64(param.AsLargeInt());
        return;
    case ftFloat:
        var.SetAsDouble(param.AsFloat());
        return;
    case ftCurrency:
    case ftBCD:
        var.SetAsCurrency(param.AsCurrency());
        return;
    case ftDate:
        var.SetAsDate(param.AsDate());
        return;
    case ftTime:
        var.SetAsTime(param.AsTime());
        return;
    case ftDateTime:
        var.SetAsDateTime(param.AsDateTime());
        return;
    case ftBytes:
    case ftBlob:
        // Bytes one to one: binary data must not pass through a code page.
        var.SetAsVariant(param.AsBlob());
        return;
    default:
        IBError(ibeNotSupported);
    }
}

} // namespace

TExecuteBlockSplit SplitExecuteBlock(const QString& text) {
    return BlockScanner(text).Run();
}

QString ReadQueryParams(const QString& text, TParams& params) {
    const TExecuteBlockSplit split = SplitExecuteBlock(text);
    TParams fresh;
    QString parsed = fresh.ParseSQL(split.head, true);
    if (!split.body.isEmpty())
        parsed = parsed.left(parsed.size() - kEmptyBlock.size()) + split.body;
    fresh.AssignValues(params);
    params.Assign(fresh);
    return parsed;
}

void CopyParamsToStatement(const TParams& params, TIBSQLDA& statementParams) {
    for (int i = 0; i < params.Count(); ++i) {
        const TParam& param = *params.Items(i);
        if (TIBSQLVAR* var = StatementParam(statementParams, param.Name()))
            CopyValue(param, *var);
    }
}
