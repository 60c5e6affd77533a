#pragma once

#include "base/curleasy.h"
#include "base/streams.h"
#include "base/vexcert.h"
#include "base/vexclassesbase.h"

#include <QString>

#include <functional>
#include <memory>

// The parts of a request the client traces itself: the header block and the body.
enum class TTracedPart { Headers, Body };
// The text traced for a part, given the whole header block or the whole body.
using TTraceMask = std::function<QString(TTracedPart part, const QByteArray& text)>;

// One HTTP request and its outcome. The caller fills it, calls GetInetResource and reads the
// result back. The caller owns the two body streams; the object owns its header lists and
// its certificate. One request at a time, on one thread.
class TVexInetParams {
public:
    TVexInetParams();
    virtual ~TVexInetParams();
    TVexInetParams(const TVexInetParams&) = delete;
    TVexInetParams& operator=(const TVexInetParams&) = delete;

    QString HTTPVersion; // shown only in the request line traced for a refused method
    QString URL;         // absolute http or https URL
    QString Method;      // "GET", "POST" or "HEAD", exactly
    QString UserName;    // Basic credentials: used when both are set and no certificate is
    QString Password;
    TStream* RequestBody = nullptr; // read whole from its start; null sends no body
    QString AcceptedCodes;          // further success codes, ";" or "," separated; Clear keeps it
    QString ResultCode;
    TStream* ResponseBody = nullptr; // written from its position; null reads no body
    QString ErrorText;               // a successful request leaves it as it was
    // Whether the HTTP library wrote any request bytes: a failure without it never reached
    // the server. Set by each request, also when it raises.
    bool RequestSent = false;
    bool RaiseOnError = false;
    TransferTimeouts Timeouts; // Clear keeps them
    // What the client traces of the headers and the body it sends; empty traces the headers
    // through MaskHeaderSecrets and the first characters of the body. Clear keeps it.
    TTraceMask TraceMask;

    TVexCert& Cert() const { return *cert_; }
    // One header per line: name, ": ", value. The request adds the lines it sends.
    TVexStringList& RequestHeaders() const { return *requestHeaders_; }
    // The status line first, then the response's header lines.
    TVexStringList& ResponseHeaders() const { return *responseHeaders_; }

    virtual void Clear();
    virtual bool IsGzip(const TStringList* headers) const;
    bool IsAcceptedCode(const QString& code) const;
    virtual void PrepareCert();

    // Header lists: the line that begins with the name (case-sensitive) followed by ":".
    static int IndexOfHeader(const TStringList& list, const QString& name, QString& value);
    static QString GetHeader(const TStringList& list, const QString& name);
    static void SetHeader(TStringList& list, const QString& name, const QString& value);
    static void DeleteBlankLines(TStringList& list);

private:
    std::unique_ptr<TVexCert> cert_;
    std::unique_ptr<TVexStringList> requestHeaders_;
    std::unique_ptr<TVexStringList> responseHeaders_;
};

// Performs the request. True on success (status 200 or an accepted code). A status that
// fails, or a method other than GET, POST and HEAD, gives false with ErrorText set, or
// raises with that text when RaiseOnError is set. Transport failures always raise.
// ResultCode is emptied first, so a request that fails before any status shows none.
bool GetInetResource(TVexInetParams& Params);

// Header lines with the values of Authorization headers replaced by their scheme and "***".
QString MaskHeaderSecrets(const QString& headerBlock);
