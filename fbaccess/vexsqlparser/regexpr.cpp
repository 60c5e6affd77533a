#include "fbaccess/vexsqlparser/regexpr.h"

#include <QStringView>

namespace {

// Copies a character class, from its "[" through its "]", and returns the index after it.
qsizetype CopyClass(const QString& e, qsizetype i, QString& out) {
    out += e[i++]; // "["
    if (i < e.size() && e[i] == QLatin1Char('^'))
        out += e[i++];
    if (i < e.size() && e[i] == QLatin1Char(']'))
        out += e[i++]; // a "]" first in the class is a member
    while (i < e.size()) {
        const QChar c = e[i++];
        out += c;
        if (c == QLatin1Char('\\') && i < e.size())
            out += e[i++];
        else if (c == QLatin1Char(']'))
            break;
    }
    return i;
}

// Our dialect in PCRE's terms (see the header).
QString ToPcre(const QString& e) {
    static const QString nonGreedy = QStringLiteral("(?-g)");
    static const QString greedy = QStringLiteral("(?g)");
    QString out;
    out.reserve(e.size() + 8);
    qsizetype i = 0;
    while (i < e.size()) {
        const QChar c = e[i];
        if (c == QLatin1Char('\\')) {
            out += c;
            if (++i < e.size())
                out += e[i++];
        } else if (c == QLatin1Char('[')) {
            i = CopyClass(e, i, out);
        } else if (c == QLatin1Char('(') && QStringView(e).mid(i).startsWith(nonGreedy)) {
            out += QStringLiteral("(?U)");
            i += nonGreedy.size();
        } else if (c == QLatin1Char('(') && QStringView(e).mid(i).startsWith(greedy)) {
            out += QStringLiteral("(?-U)");
            i += greedy.size();
        } else if (c == QLatin1Char('^')) {
            out += QStringLiteral("\\G");
            ++i;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

// The compiled form of a PCRE pattern, shared by every expression of that text in this
// thread; copies of a QRegularExpression share the compiled code.
QRegularExpression SharedRegex(const QString& pcre) {
    thread_local QHash<QString, QRegularExpression> kept;
    return KeptForExpression(kept, pcre, [&] {
        return QRegularExpression(pcre, QRegularExpression::DotMatchesEverythingOption);
    });
}

} // namespace

// After the last code unit that is not part of valid UTF-16 (a lone surrogate).
TVexRegText::TVexRegText(const QString& text) : text_(text) {
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (!text[i].isSurrogate())
            continue;
        if (text[i].isHighSurrogate() && i + 1 < n && text[i + 1].isLowSurrogate())
            ++i;
        else
            validFrom_ = i + 1;
    }
}

// An answer found from an earlier offset holds for a later one until the offset passes it.
qsizetype TVexRegText::IndexOf(const QString& literal, qsizetype offset) const {
    for (Found& f : found_) {
        if (f.literal != literal || offset < f.from)
            continue;
        if (f.at < 0 || f.at >= offset)
            return f.at;
        f.from = offset;
        f.at = text_.indexOf(literal, offset);
        return f.at;
    }
    Found& f = found_[nextFound_];
    nextFound_ = (nextFound_ + 1) % found_.size();
    f = {literal, offset, text_.indexOf(literal, offset)};
    return f.at;
}

TVexRegExpr::TVexRegExpr(const QString& expression)
    : expression_(expression), literal_(LiteralOf(expression)) {
    if (!literal_ && !expression.isEmpty())
        scanner_ = TVexScanner::For(expression);
}

// Anchoring is compiled into the second form (\G: where the match attempt starts) rather
// than asked for at match time: PCRE2 runs match-time anchoring only in its interpreter,
// which is several times slower per call than its JIT code.
const QRegularExpression& TVexRegExpr::Compiled(bool anchored) const {
    if (!searching_) {
        const QString pcre = ToPcre(expression_);
        QRegularExpression regex = SharedRegex(pcre);
        if (!regex.isValid())
            throw ERegExpr(QStringLiteral("Invalid regular expression \"%1\": %2 at offset %3")
                               .arg(expression_, regex.errorString(),
                                    QString::number(regex.patternErrorOffset())));
        searching_ = std::move(regex);
    }
    if (anchored && !anchored_)
        anchored_ =
            SharedRegex(QStringLiteral("\\G(?:") + searching_->pattern() + QLatin1Char(')'));
    return anchored ? *anchored_ : *searching_;
}

bool TVexRegExpr::Run(const TVexRegText& text, qsizetype offset, bool anchored,
                      TVexRegMatch* match) const {
    const auto options = text.Valid() ? QRegularExpression::DontCheckSubjectStringMatchOption
                                      : QRegularExpression::NoMatchOption;
    match->match_ =
        Compiled(anchored).match(text.Text(), offset, QRegularExpression::NormalMatch, options);
    if (!match->match_->hasMatch())
        return false;
    match->start_ = match->match_->capturedStart(0);
    match->length_ = match->match_->capturedLength(0);
    return true;
}

bool TVexRegExpr::MatchAt(const TVexRegText& text, qsizetype offset, TVexRegMatch* match) const {
    if (literal_) {
        const QString& subject = text.Text();
        if (literal_->isEmpty()
                ? offset > subject.size()
                : offset >= subject.size() || subject[offset] != literal_->front() ||
                      !QStringView(subject).mid(offset).startsWith(*literal_))
            return false;
        SetLiteralMatch(offset, match);
        return true;
    }
    if (scanner_) {
        const QString* required = scanner_->Required();
        return text.ValidFrom(offset) && (!required || text.IndexOf(*required, offset) >= 0) &&
               scanner_->MatchAt(text.Text(), offset, match);
    }
    return Run(text, offset, true, match);
}

bool TVexRegExpr::Search(const TVexRegText& text, qsizetype offset, TVexRegMatch* match) const {
    if (literal_) {
        const qsizetype at = text.Text().indexOf(*literal_, offset);
        if (at < 0)
            return false;
        SetLiteralMatch(at, match);
        return true;
    }
    if (scanner_)
        return text.ValidFrom(offset) && scanner_->Search(text.Text(), offset, match);
    return Run(text, offset, false, match);
}

void TVexRegExpr::SetLiteralMatch(qsizetype at, TVexRegMatch* match) const {
    match->start_ = at;
    match->length_ = literal_->size();
    match->match_.reset();
    match->scannedGroups_ = {-1, -1};
}

qsizetype TVexRegMatch::GroupStart(int group) const {
    if (group == 0)
        return start_;
    if (match_)
        return match_->hasMatch() ? match_->capturedStart(group) : -1;
    return group >= 1 && group <= int(scannedGroups_.size()) ? scannedGroups_[size_t(group - 1)]
                                                             : -1;
}

bool TVexRegExpr::Compiles() const {
    try {
        Compiled(false);
        return true;
    } catch (const ERegExpr&) {
        return false;
    }
}

int TVexRegExpr::CaptureCount() const {
    return literal_ ? 0 : Compiled(false).captureCount();
}

QString TVexRegExpr::QuoteMetaChars(const QString& text) {
    return QRegularExpression::escape(text);
}
