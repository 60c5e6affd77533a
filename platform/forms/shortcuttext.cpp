/*
 * Writes short-cut values as menu text and reads such text back. Both directions treat the low
 * byte as the key and the bits above it as modifiers, and look names up in two tables whose order
 * matters. A text read under an alternative name is written back under the main one, so "Mayús+F3"
 * becomes 0x2072 and returns as "Shift+F3".
 */
#include "platform/forms/shortcuttext.h"

#include "base/trace.h"

#include <array>

namespace {

struct KeyName {
    int virtualKey;
    const char16_t* name;
};

// The first name of a key is the one written; the others are only read.
constexpr std::array<KeyName, 25> kKeyNames{{
    {VK_BACK, u"BkSp"},     {VK_TAB, u"Tab"},       {VK_RETURN, u"Enter"}, {VK_ESCAPE, u"Esc"},
    {VK_SPACE, u"Space"},   {VK_PRIOR, u"PgUp"},    {VK_NEXT, u"PgDn"},    {VK_END, u"End"},
    {VK_HOME, u"Home"},     {VK_LEFT, u"Left"},     {VK_UP, u"Up"},        {VK_RIGHT, u"Right"},
    {VK_DOWN, u"Down"},     {VK_INSERT, u"Ins"},    {VK_DELETE, u"Del"},   {VK_BACK, u"Retroceso"},
    {VK_RETURN, u"Intro"},  {VK_SPACE, u"Espacio"}, {VK_PRIOR, u"RePág"},  {VK_NEXT, u"AvPág"},
    {VK_END, u"Fin"},       {VK_HOME, u"Inicio"},   {VK_DELETE, u"Supr"},  {VK_ESCAPE, u"Escape"},
    {VK_RETURN, u"Return"},
}};

struct ModifierName {
    TShortCut flag;
    const char16_t* name;
};

// In the order they are written.
constexpr std::array<ModifierName, 4> kModifiers{{
    {scCtrl, u"Ctrl+"},
    {scShift, u"Shift+"},
    {scAlt, u"Alt+"},
    {scShift, u"Mayús+"},
}};

QString KeyText(int virtualKey) {
    if ((virtualKey >= '0' && virtualKey <= '9') || (virtualKey >= 'A' && virtualKey <= 'Z'))
        return QString(QChar(virtualKey));
    if (virtualKey >= VK_F1 && virtualKey <= VK_F24)
        return QStringLiteral("F") + QString::number(virtualKey - VK_F1 + 1);
    for (const KeyName& k : kKeyNames)
        if (k.virtualKey == virtualKey)
            return QString::fromUtf16(k.name);
    return QString();
}

int KeyFromText(const QString& text) {
    if (text.size() == 1) {
        const QChar c = text[0].toUpper();
        if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
            (c >= QLatin1Char('A') && c <= QLatin1Char('Z')))
            return c.unicode();
    }
    // F keys are tried before the name table. "Fin" starts with F too, but "in" is no number, so
    // it goes on to the names. toInt() accepts a leading plus sign, hence the test that turns
    // "F+3" away.
    if (text.size() >= 2 && (text[0] == QLatin1Char('F') || text[0] == QLatin1Char('f'))) {
        bool ok = false;
        const int n = text.mid(1).toInt(&ok);
        if (ok && n >= 1 && n <= 24 && text[1] != QLatin1Char('+'))
            return VK_F1 + n - 1;
    }
    for (const KeyName& k : kKeyNames)
        if (text.compare(QString::fromUtf16(k.name), Qt::CaseInsensitive) == 0)
            return k.virtualKey;
    return 0;
}

} // namespace

QString ShortCutToText(TShortCut shortCut) {
    const QString key = KeyText(shortCut & 0xFF);
    if (key.isEmpty())
        return QString();
    QString text;
    // Stops before the fourth entry, the second name of Shift, which would otherwise write that
    // modifier twice.
    for (int i = 0; i < 3; ++i)
        if (shortCut & kModifiers[i].flag)
            text += QString::fromUtf16(kModifiers[i].name);
    return text + key;
}

TShortCut TextToShortCut(const QString& text) {
    QString rest = text.trimmed();
    TShortCut modifiers = 0;
    // Passes repeat until one finds no prefix, so the modifiers may come in any order. The strict
    // size test leaves at least one character for the key: "Ctrl+" alone is not stripped and ends
    // as an unknown key.
    for (bool found = true; found;) {
        found = false;
        for (const ModifierName& m : kModifiers) {
            const QString name = QString::fromUtf16(m.name);
            if (rest.size() > name.size() && rest.startsWith(name, Qt::CaseInsensitive)) {
                modifiers |= m.flag;
                rest = rest.mid(name.size());
                found = true;
            }
        }
    }
    const int key = KeyFromText(rest);
    if (key == 0) {
        Trace(tlWarning, QStringLiteral("Atajo de teclado no reconocido: ") + text);
        return 0;
    }
    return TShortCut(key | modifiers);
}
