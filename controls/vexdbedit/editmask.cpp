/*
 * Translates an edit mask of the component library into a Qt input mask and turns masked display
 * text back into a field value. The constructor does the whole translation once: it cuts off up to
 * two trailing sections, maps the rest character by character and notes for each display position
 * whether it is a literal. NothingEntered and ValueText then read the display text against those
 * notes, so the text has to come from an edit that uses the same InputMask.
 */
#include "controls/vexdbedit/editmask.h"

namespace {

// Mask characters of the component library and their Qt counterparts.
QChar QtMaskChar(QChar c) {
    // 0 and 9 swap places: in Qt, 9 requires a digit and 0 leaves it optional. The null QChar
    // tells the caller to treat the character as a literal.
    switch (c.unicode()) {
    case '0':
        return QLatin1Char('9');
    case '9':
        return QLatin1Char('0');
    case '#':
        return QLatin1Char('#');
    case 'L':
        return QLatin1Char('A');
    case 'l':
        return QLatin1Char('a');
    case 'A':
        return QLatin1Char('N');
    case 'a':
        return QLatin1Char('n');
    case 'C':
        return QLatin1Char('X');
    case 'c':
        return QLatin1Char('x');
    default:
        return QChar();
    }
}

// Characters that Qt reads as mask characters and a literal must escape.
bool QtSpecial(QChar c) {
    return QStringLiteral("AaNnXx90Dd#HhBb><!\\[]{}").contains(c);
}

} // namespace

TEditMaskInfo::TEditMaskInfo(const QString& mask) {
    if (mask.isEmpty())
        return;
    // Sections are split at the last two unescaped semicolons.
    QString body = mask;
    // "!90/90/0000;1;_" gives the sections "1" and "_" and leaves "!90/90/0000", which ends up as
    // "09/09/9999;_".
    QStringList sections;
    for (int part = 0; part < 2; ++part) {
        const int semicolon = body.lastIndexOf(QLatin1Char(';'));
        if (semicolon < 0 || (semicolon > 0 && body.at(semicolon - 1) == QLatin1Char('\\')))
            break;
        sections.prepend(body.mid(semicolon + 1));
        body = body.left(semicolon);
    }
    if (!sections.isEmpty())
        saveLiterals_ = sections.first() != QLatin1String("0");
    if (sections.size() > 1 && !sections.at(1).isEmpty())
        blank_ = sections.at(1).at(0);

    QString qt;
    for (int i = 0; i < body.size(); ++i) {
        const QChar c = body.at(i);
        if (c == QLatin1Char('!'))
            continue;
        if (c == QLatin1Char('<') && i + 1 < body.size() && body.at(i + 1) == QLatin1Char('>')) {
            qt += QLatin1Char('!');
            ++i;
            continue;
        }
        if (c == QLatin1Char('>') || c == QLatin1Char('<')) {
            qt += c;
            continue;
        }
        const QChar maskChar = QtMaskChar(c);
        if (!maskChar.isNull()) {
            qt += maskChar;
            // Entries are added just for characters that take a display position; case marks and
            // an escaping backslash take none.
            literal_.append(false);
            continue;
        }
        QChar lit = c;
        if (c == QLatin1Char('\\') && i + 1 < body.size())
            lit = body.at(++i);
        if (QtSpecial(lit))
            qt += QLatin1Char('\\');
        qt += lit;
        literal_.append(true);
    }
    inputMask_ = qt + QLatin1Char(';') + blank_;
}

bool TEditMaskInfo::NothingEntered(const QString& displayText) const {
    for (int i = 0; i < displayText.size() && i < literal_.size(); ++i)
        if (!literal_.at(i) && displayText.at(i) != blank_ && displayText.at(i) != QLatin1Char(' '))
            return false;
    return true;
}

QString TEditMaskInfo::ValueText(const QString& displayText) const {
    if (NothingEntered(displayText))
        return {};
    QString value;
    for (int i = 0; i < displayText.size(); ++i) {
        const bool literal = i < literal_.size() && literal_.at(i);
        if (literal && !saveLiterals_)
            continue;
        const QChar c = displayText.at(i);
        // With "_" as the blank, "1_/02/2024" becomes "1 /02/2024" when literals are kept and "1
        // 022024" when they are not.
        value += (!literal && c == blank_) ? QLatin1Char(' ') : c;
    }
    while (value.endsWith(QLatin1Char(' ')))
        value.chop(1);
    return value;
}

QString IncompleteMaskMessage() {
    return QStringLiteral("Invalid input value");
}
