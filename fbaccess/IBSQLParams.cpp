/*
 * Rewrites parameter marks to "?" and collects their names in one pass from left to right, driven
 * by a small state machine. Run hands Step an index and gets back the next one, so a state can
 * take one character, two at once, or none and leave it to the state that follows. Whatever is not
 * part of a name is copied to the output. Finish then settles the state the text ended in, either
 * storing a last name or raising. A scanner serves one text, because Run moves its result out.
 */
#include "fbaccess/IBSQLParams.h"

#include "fbaccess/IB.h"

namespace {

// ASCII only: a letter such as é ends an unquoted name.
bool IsNameChar(QChar c) {
    const char16_t u = c.unicode();
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '_' ||
           u == '$';
}

bool IsWordBreak(QChar c) {
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\r') ||
           c == QLatin1Char('\n');
}

[[noreturn]] void ParseError(const char* what) {
    IBError(ibeSQLParseError, {QString::fromLatin1(what)});
}

// One pass over the text. Besides the states, it collects the first words outside
// literals and comments to recognise EXECUTE BLOCK, whose AS ends parameter conversion.
class ParamScanner {
public:
    // The scanner keeps a reference, so the text must outlive it. The output cannot outgrow the
    // text, as a mark becomes one character and its name is dropped.
    ParamScanner(const QString& sql, bool generateNames) : sql_(sql), generate_(generateNames) {
        result_.Text.reserve(sql.size() + 1);
    }

    TPreprocessedSQL Run() {
        qsizetype i = 0;
        while (i < sql_.size())
            i = Step(i);
        Finish();
        return std::move(result_);
    }

private:
    enum class State { Default, BlockComment, LineComment, Quote, Parameter, QuotedName };

    // Past the end it gives a null character, which equals none of those tested, so looking ahead
    // from the last character needs no check.
    QChar At(qsizetype i) const { return i < sql_.size() ? sql_.at(i) : QChar(); }

    // Handles the character at i; returns the index of the next one to handle.
    qsizetype Step(qsizetype i) {
        const QChar c = sql_.at(i);
        switch (state_) {
        case State::Default:
            return StepDefault(i);
        case State::BlockComment:
            Emit(c);
            if (c == QLatin1Char('*') && At(i + 1) == QLatin1Char('/')) {
                Emit(At(i + 1));
                state_ = State::Default;
                return i + 2;
            }
            return i + 1;
        case State::LineComment:
            Emit(c);
            if (c == QLatin1Char('\n') || c == QLatin1Char('\r'))
                state_ = State::Default;
            return i + 1;
        case State::Quote:
            Emit(c);
            if (c == quote_) {
                if (At(i + 1) == quote_) { // a doubled quote stays in the literal
                    Emit(At(i + 1));
                    return i + 2;
                }
                state_ = State::Default;
            }
            return i + 1;
        case State::Parameter:
            // A quote opens a quoted name only directly after the mark; after a name character it
            // ends the name instead.
            if (c == QLatin1Char('"') && name_.isEmpty()) {
                name_ += c;
                state_ = State::QuotedName;
                return i + 1;
            }
            if (IsNameChar(c)) {
                name_ += c;
                return i + 1;
            }
            // ":A,:B" gives the text "?,?" and the names A and B: the comma ends A here and is
            // copied on the next step.
            FinishName();
            state_ = State::Default;
            return i; // the character that ended the name is ordinary text
        case State::QuotedName:
            name_ += c;
            if (c == QLatin1Char('"')) {
                FinishName();
                state_ = State::Default;
            }
            return i + 1;
        }
        return i + 1;
    }

    qsizetype StepDefault(qsizetype i) {
        const QChar c = sql_.at(i);
        const QChar next = At(i + 1);
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            EndWord();
            Emit(c);
            quote_ = c;
            state_ = State::Quote;
            return i + 1;
        }
        if ((c == QLatin1Char('/') && next == QLatin1Char('*')) ||
            (c == QLatin1Char('-') && next == QLatin1Char('-'))) {
            EndWord();
            Emit(c);
            Emit(next);
            state_ = c == QLatin1Char('/') ? State::BlockComment : State::LineComment;
            return i + 2;
        }
        if (convert_ && (c == QLatin1Char(':') || c == QLatin1Char('?'))) {
            EndWord();
            Emit(QLatin1Char('?'));
            name_.clear();
            state_ = State::Parameter;
            return i + 1;
        }
        Emit(c);
        if (IsWordBreak(c))
            EndWord();
        else if (watchWords_)
            word_ += c;
        return i + 1;
    }

    void Emit(QChar c) { result_.Text += c; }

    void EndWord() {
        if (!watchWords_ || word_.isEmpty())
            return;
        words_ << word_.toUpper();
        word_.clear();
        // The first two words decide: "SELECT A " ends the watching at once, while EXECUTE BLOCK,
        // in upper or lower case, goes on until a word AS.
        if (words_.size() == 2 &&
            !(words_[0] == QLatin1String("EXECUTE") && words_[1] == QLatin1String("BLOCK"))) {
            watchWords_ = false;
        } else if (words_.size() > 2 && words_.last() == QLatin1String("AS")) {
            convert_ = false; // the block's body: :names are its local variables
            watchWords_ = false;
        }
    }

    void FinishName() {
        if (name_.isEmpty()) {
            if (!generate_)
                ParseError("Parameter name expected");
            // Only unnamed marks advance the counter: "?, :A, ?" gives IBParam0, A and IBParam1.
            name_ = QStringLiteral("IBParam") + QString::number(generatedCount_++);
        }
        result_.Names << name_;
        name_.clear();
    }

    void Finish() {
        switch (state_) {
        case State::BlockComment:
            ParseError("EOF in comment detected");
        case State::Quote:
        case State::QuotedName:
            ParseError("EOF in string detected");
        // A text may end right in a name, as "ID = :ID" does, with no character after it to close
        // the name.
        case State::Parameter:
            FinishName();
            break;
        case State::Default:
        case State::LineComment:
            break;
        }
    }

    const QString& sql_;
    const bool generate_;
    TPreprocessedSQL result_;
    State state_ = State::Default;
    QChar quote_;
    QString name_;
    int generatedCount_ = 0;
    bool convert_ = true;
    bool watchWords_ = true;
    QString word_;
    QStringList words_;
};

} // namespace

TPreprocessedSQL PreprocessSQL(const QString& sql, bool generateParamNames) {
    return ParamScanner(sql, generateParamNames).Run();
}
