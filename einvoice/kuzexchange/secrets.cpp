#include "einvoice/kuzexchange/secrets.h"

#include <QRegularExpression>

namespace {

const QString kHidden = QStringLiteral("***");

// Shorter literals would hide ordinary words; the structural rules still cover them where
// the exchange itself carries them.
constexpr qsizetype kShortestLiteral = 4;

QString ReplaceMatches(QString text, const QRegularExpression& pattern,
                       const QString& replacement) {
    return text.replace(pattern, replacement);
}

QString HideLiteral(QString text, const QString& secret, const QString& shown) {
    if (secret.size() < kShortestLiteral)
        return text;
    return text.replace(secret, shown);
}

QString MaskWhoLines(const QString& text) {
    static const QRegularExpression who(QStringLiteral("(x-Who:[ \\t]*)([^\\r\\n]*)"),
                                        QRegularExpression::CaseInsensitiveOption);
    QString masked;
    qsizetype last = 0;
    for (auto it = who.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        masked += text.mid(last, match.capturedStart(2) - last);
        const QString value = match.captured(2).trimmed();
        masked += value.startsWith(kHidden) ? value : MaskedKey(value);
        last = match.capturedEnd(2);
    }
    return masked + text.mid(last);
}

} // namespace

QString MaskedKey(const QString& key) {
    return key.size() <= 4 ? kHidden : kHidden + key.right(4);
}

QString MaskProviderSecrets(const QString& text, const ProviderAccess& access) {
    static const QRegularExpression loginPassword(
        QStringLiteral("(\\bp:\\s*)'(?:[^'\\\\]|\\\\.)*'"));
    static const QRegularExpression bearer(QStringLiteral("(Authorization:[ \\t]*Bearer[ \\t]+)"
                                                          "[^\\r\\n]*"),
                                           QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression tokenMember(
        QStringLiteral("(\"(?:accessToken|renewalToken)\"\\s*:\\s*)\"(?:[^\"\\\\]|\\\\.)*\""));
    QString masked = HideLiteral(text, access.Who, MaskedKey(access.Who));
    for (const QString* secret : {&access.Password, &access.Token, &access.Renewal})
        masked = HideLiteral(masked, *secret, kHidden);
    masked = ReplaceMatches(masked, loginPassword, QStringLiteral("\\1'***'"));
    masked = ReplaceMatches(masked, bearer, QStringLiteral("\\1***"));
    masked = ReplaceMatches(masked, tokenMember, QStringLiteral("\\1\"***\""));
    return MaskWhoLines(masked);
}
