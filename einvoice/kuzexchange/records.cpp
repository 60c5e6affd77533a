/*
 * Writes requests and answers as labelled texts for storage and reads such texts back. SentText
 * and ReceivedText lay down fixed labels and CRLF breaks; CallKindOf and StoredAnswers depend on
 * that exact layout, so a changed label must change on both sides and would no longer match rows
 * already stored. JoinedLines puts texts on separate lines, which is where HasNote looks for a
 * note.
 */
#include "einvoice/kuzexchange/records.h"

#include <QRegularExpression>

namespace {

const QString kCrLf = QStringLiteral("\r\n");
const QString kUrlLabel = QStringLiteral("Url: ");
const QString kHeadersLabel = QStringLiteral("Headers:");
const QString kDataLabel = QStringLiteral("Data:");

// A status line or a "name: value" line, as the HTTP client gives them.
bool IsResponseHeaderLine(const QString& line) {
    // The status line needs its own branch because "/" is not among the name characters. An answer
    // opening with "{" matches neither branch, which ends the walk in StoredAnswers.
    static const QRegularExpression header(
        QStringLiteral("^(?:HTTP/\\S+ .*|[!#$%&'*+.^_`|~0-9A-Za-z-]+:.*)$"));
    return header.match(line).hasMatch();
}

} // namespace

QString HeaderText(const QStringList& lines) {
    return lines.join(kCrLf);
}

QString SentText(const ProviderRequest& request) {
    QString text = kUrlLabel + request.Url + kCrLf + QStringLiteral("Headers:") + kCrLf +
                   HeaderText(request.Headers);
    if (request.Body)
        text += kCrLf + QStringLiteral("Data:") + kCrLf + QString::fromUtf8(*request.Body);
    return text;
}

QString ReceivedText(const QStringList& responseHeaders, const QString& answer) {
    return kHeadersLabel + kCrLf + HeaderText(responseHeaders) + kCrLf + kDataLabel + kCrLf +
           answer;
}

QStringList StoredAnswers(const QString& receivedText) {
    QStringList answers;
    if (!receivedText.startsWith(kHeadersLabel + kCrLf))
        return answers;
    // The header text may be empty (no status arrived): the label then follows an empty line.
    qsizetype line = kHeadersLabel.size() + kCrLf.size();
    // With the lines "Headers:", "HTTP/1.1 200 OK", "Data:" and "{}", the walk starts at index 10,
    // passes the status line and takes "{}". A label on the very first line counts as a response
    // header, since ReceivedText puts the header text, even an empty one, before its own label.
    for (bool first = true;; first = false) {
        const qsizetype end = receivedText.indexOf(kCrLf, line);
        if (end < 0)
            break;
        const QString text = receivedText.mid(line, end - line);
        if (text == kDataLabel && !first)
            answers << receivedText.mid(end + kCrLf.size());
        if (!IsResponseHeaderLine(text) && !(first && text.isEmpty()))
            break;
        // The label itself has the shape of a header line, so the walk goes on past it and can
        // find another.
        line = end + kCrLf.size();
    }
    return answers;
}

bool HasNote(const QString& comentario, const QString& note) {
    return comentario.startsWith(note) || comentario.contains(kCrLf + note);
}

QString JoinedLines(const QString& first, const QString& second) {
    if (first.isEmpty() || second.isEmpty())
        return first + second;
    return first + kCrLf + second;
}

CallKind CallKindOf(const QString& sentText) {
    if (!sentText.startsWith(kUrlLabel))
        return CallKind::Unknown;
    const qsizetype end = sentText.indexOf(kCrLf);
    // A length of -1 takes the rest of the text when no line break follows the URL.
    const QString url = sentText.mid(kUrlLabel.size(), end < 0 ? -1 : end - kUrlLabel.size());
    // The LDF of a status URL is encoded, so its "/" cannot fake another path.
    if (url.endsWith(QStringLiteral("/Auth/Login")))
        return CallKind::Login;
    if (url.endsWith(QStringLiteral("/Issue/XML3")))
        return CallKind::Issue;
    if (url.contains(QStringLiteral("/Documents/Status/")))
        return CallKind::Status;
    return CallKind::Unknown;
}
