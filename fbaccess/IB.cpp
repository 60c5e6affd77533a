/*
 * Turns failures of the Firebird client, and those the access layer finds itself, into exceptions,
 * and holds small buffer, identifier and random helpers. A client call fills the thread's status
 * vector; IBDataBaseError then reads the codes from it, has the client interpret it line by line,
 * decodes the joined text and raises. IBError takes the other route, from an enum value through a
 * text table to EIBClientError. Since the vector is reused, it must be read before the thread
 * makes another client call that writes to it.
 */
#include "fbaccess/IB.h"

#include "base/codepages.h"
#include "base/format.h"
#include "base/trace.h"
#include "fbaccess/IBClient.h"

#include <QRandomGenerator>

#include <array>
#include <cstring>

namespace {

// One row of the text table. Rows are found by comparing the code, so their order is free and
// values may be absent.
struct ClientErrorText {
    TIBClientError code;
    const char* text;
};

// The texts the layer raises; every other value is never raised and reads as its name.
constexpr ClientErrorText kRaisedTexts[] = {
    {ibeUnknownError, "Unknown error"},
    {ibeInterBaseMissing,
     "Firebird library not found in the path. Please install Firebird to use this "
     "functionality"},
    {ibeIB60feature,
     "%s is an InterBase 6 function. Please upgrade to InterBase 6 to use this functonality"},
    {ibeNotSupported, "Unsupported feature"},
    {ibeNotPermitted, "Not permitted"},
    {ibeCannotSetDatabase, "Cannot set database"},
    {ibeCannotSetTransaction, "Cannot set transaction"},
    {ibeOperationCancelled, "Operation cancelled at user's request"},
    {ibeDPBConstantNotSupported, "DPB Constant (isc_dpb_%s) is unsupported"},
    {ibeTPBConstantNotSupported, "TPB Constant (isc_tpb_%s) is unsupported"},
    {ibeDatabaseClosed, "Cannot perform operation -- DB is not open"},
    {ibeDatabaseOpen, "Cannot perform operation -- DB is currently open"},
    {ibeDatabaseNameMissing, "Database name is missing"},
    {ibeNotInTransaction, "Transaction is not active"},
    {ibeInTransaction, "Transaction is active"},
    {ibeTimeoutNegative, "Timeout values cannot be negative"},
    {ibeNoDatabasesInTransaction, "No databases are listed in transaction component"},
    {ibeDatabaseNotAssigned, "Database not assigned"},
    {ibeTransactionNotAssigned, "Transaction not assigned"},
    {ibeXSQLDAIndexOutOfRange, "XSQLDA index out of range"},
    {ibeInvalidStatementHandle, "Invalid statement handle"},
    {ibeSQLOpen, "IBSQL Open"},
    {ibeSQLClosed, "IBSQL Closed"},
    {ibeDatasetOpen, "Dataset open"},
    {ibeUnknownSQLDataType, "Unknown SQL Data type (%d)"},
    {ibeInvalidDataConversion, "Invalid data conversion"},
    {ibeBlobCannotBeRead, "Blob stream cannot be read"},
    {ibeBlobCannotBeWritten, "Blob stream cannot be written"},
    {ibeEmptyQuery, "Empty query"},
    {ibeFieldNotFound, "Field \"%s\" not found"},
    {ibeNotEditing, "Not in edit mode"},
    {ibeCannotInsert, "Cannot insert into dataset. (No insert query)"},
    {ibeCannotUpdate, "Cannot update. (No update query)"},
    {ibeCannotDelete, "Cannot delete from dataset. (No delete query)"},
    {ibeCannotRefresh, "Cannot refresh row. (No refresh query)"},
    {ibeBufferNotSet, "Buffer not set"},
    {ibeCircularReference, "Circular references not permitted"},
    {ibeSQLParseError, "SQL Parse Error:\r\n\r\n%s"},
    {ibeCannotCreateSharedResource, "Cannot create shared resource. (Windows error %d)"},
    {ibeCantEndSharedTransaction,
     "Can't end a shared transaction unless it is forced and equal to the transaction's "
     "TimeoutAction"},
    {ibeCircularDataLink, "Circular DataLink Reference"},
    {ibeEmptySQLStatement, "Empty SQL Statement"},
    {ibeIsASelectStatement, "use Open for a Select Statement"},
    {ibeRequiredParamNotSet, "Required Param value not set"},
    {ibeNoTableName, "No Table Name assigned"},
    {ibeIndexFieldMissing, "Index Field Missing"},
    {ibeSQLDialectInvalid, "SQL Dialect Invalid"},
    {ibeSPBConstantNotSupported, "SPB Constant Not supported"},
    {ibeSPBConstantUnknown, "SPB Constant Unknown"},
    {ibeServiceActive, "Cannot perform operation -- service is not attached"},
    {ibeServiceInActive, "Cannot perform operation -- service is attached"},
    {ibeServerNameMissing, "Server Name Missing"},
    {ibeQueryParamsError, "Query Parameters missing or incorrect"},
    {ibeStartParamsError, "start Parameters missing or incorrect"},
    {ibeOutputParsingError, "Unexpected Output buffer value"},
    {ibeDPBConstantUnknownEx, "DPB Constant (%s) is unknown"},
    {ibeTPBConstantUnknownEx, "TPB Constant (%s) is unknown"},
    {ibeThreadFailed, "%s Thread failed with Exception: %s"},
    {ibeFieldSizeError, "Field %s is too small to receive the data"},
};

// The names of the values, for the ones that are never raised.
#define VEX_IB_CLIENT_ERROR_NAME(name) #name,
// Indexed by the enum value. This works because the same macro list produces both the enum and
// these strings, in the same order and starting at zero.
constexpr std::array<const char*, IBClientErrorCount> kNames = {
    VEX_IB_CLIENT_ERRORS(VEX_IB_CLIENT_ERROR_NAME)};
#undef VEX_IB_CLIENT_ERROR_NAME

// The client's message buffer for one interpreted status line.
constexpr int kMessageBufferSize = 20480;

// Joins the interpreted lines with CR LF, leaving the break out where a line already ends in a
// newline, and drops one full stop at the very end. The lines "a" and "b." become "a", CR LF, "b".
QByteArray InterpretStatus(const ISC_STATUS* status) {
    QByteArray message;
    for (const QByteArray& line : InterpretStatusLines(status)) {
        if (!message.isEmpty() && !message.endsWith('\n'))
            message += "\r\n";
        message += line;
    }
    if (message.endsWith('.'))
        message.chop(1);
    return message;
}

} // namespace

// Asks the client for one line after another until it reports a length of zero. Each call moves
// the cursor past the part it has interpreted, so the loop ends with the vector.
QByteArrayList InterpretStatusLines(const ISC_STATUS* status) {
    const TIBClientAPI& api = IBClient();
    QByteArrayList lines;
    QByteArray line(kMessageBufferSize, '\0');
    // A local cursor is advanced, and the caller's pointer and vector stay as they were.
    const ISC_STATUS* cursor = status;
    auto next = [&] {
        if (api.fb_interpret)
            return api.fb_interpret(line.data(), kMessageBufferSize, &cursor) > 0;
        // Older clients: the deprecated call, which trusts the buffer to be large enough.
        ISC_STATUS* legacy = const_cast<ISC_STATUS*>(cursor);
        const bool more = api.isc_interprete(line.data(), &legacy) > 0;
        // The old call moves its own pointer; without copying it back, the first line would be
        // read again on every pass.
        cursor = legacy;
        return more;
    };
    while (next())
        lines << QByteArray(line.constData());
    return lines;
}

// The text table is searched first and the enum name is the fallback; a value outside the enum
// gives an empty string.
QString IBClientErrorText(TIBClientError code) {
    for (const ClientErrorText& entry : kRaisedTexts)
        if (entry.code == code)
            return QString::fromUtf8(entry.text);
    if (code < 0 || code >= IBClientErrorCount)
        return QString();
    return QString::fromLatin1(kNames[code]);
}

void IBError(TIBClientError code, const QVariantList& args) {
    const QString text = IBClientErrorText(code);
    // Format runs only when there are arguments, so a text with %s that is raised without any
    // keeps the %s as it stands.
    throw EIBClientError(code, args.isEmpty() ? text : Format(text, args));
}

ISC_STATUS* StatusVector() {
    // One vector per thread keeps the errors of parallel connections apart. The pointer must not
    // be handed to another thread to ask for that thread's errors.
    thread_local ISC_STATUS_ARRAY vector = {};
    return vector;
}

void IBDataBaseError(quint16 codePage, const char* failedCall) {
    const ISC_STATUS* status = StatusVector();
    // In a vector that reports an error, slot 0 holds isc_arg_gds and slot 1 the primary error
    // code.
    const int ibErrorCode = static_cast<int>(status[1]);
    const int sqlCode = IBClient().isc_sqlcode(status);
    const QString message = DecodeText(InterpretStatus(status), codePage);
    const QString call = failedCall ? QString::fromLatin1(failedCall) : QString();
    if (TraceEnabled(tlAll))
        Trace(tlAll, QStringLiteral("IBDataBaseError(%1): %2").arg(call, message));
    throw EIBInterBaseError(sqlCode, ibErrorCode, message, call);
}

// Walks the vector as tagged entries and compares only the values after the two accepted tags. For
// {gds, X, string, p, number, 5, 0} the index goes 0, 2, 4, 6, and X and 5 are compared.
bool StatusVectorHasCode(std::initializer_list<ISC_STATUS> codes) {
    const ISC_STATUS* status = StatusVector();
    int i = 0;
    while (i < ISC_STATUS_LENGTH && status[i] != 0) {
        const ISC_STATUS kind = status[i];
        if (kind == isc_arg_gds || kind == isc_arg_number) {
            // A tag in the last slot has no value after it, so reading one would pass the end of
            // the array.
            if (i + 1 < ISC_STATUS_LENGTH)
                for (ISC_STATUS code : codes)
                    if (status[i + 1] == code)
                        return true;
            i += 2;
        } else if (kind == isc_arg_cstring) {
            // A counted string takes three slots, the tag, the length and the address; stepping by
            // two would read the address as a tag.
            i += 3;
        } else {
            i += 2;
        }
    }
    return false;
}

void ReallocZeroFill(QByteArray& buffer, qsizetype newSize) {
    const qsizetype oldSize = buffer.size();
    // Growing leaves the added bytes uninitialised, hence the fill below: from 10 to 16 bytes it
    // clears 10 to 15. Shrinking just drops the tail.
    buffer.resize(newSize);
    if (newSize > oldSize)
        std::memset(buffer.data() + oldSize, 0, size_t(newSize - oldSize));
}

QString FormatIdentifier(int dialect, const QString& name) {
    const QString trimmed = name.trimmed();
    if (dialect != 1 && trimmed.startsWith(QLatin1Char('"'))) {
        QString doubled = trimmed;
        doubled.replace(QLatin1String("\""), QLatin1String("\"\""));
        return QLatin1Char('"') + doubled + QLatin1Char('"');
    }
    return trimmed.toUpper();
}

QString UnquoteIdentifier(int dialect, const QString& name) {
    const QString trimmed = name.trimmed();
    if (dialect != 1 && trimmed.startsWith(QLatin1Char('"'))) {
        // Drops the outer quotes first, then halves the doubled ones inside, so "My""Col" with its
        // quotes reads as My"Col.
        QString inner = trimmed.mid(1, trimmed.size() - 2);
        inner.replace(QLatin1String("\"\""), QLatin1String("\""));
        return inner;
    }
    return trimmed.toUpper();
}

QString QuoteIdentifier(int dialect, const QString& name) {
    // Dialect 1 has no quoted identifiers, so the name is folded to upper case there instead.
    if (dialect == 1)
        return name.trimmed().toUpper();
    QString inner = name;
    inner.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + inner + QLatin1Char('"');
}

QString RandomDigits(int length) {
    QString digits;
    // Each number adds between one and ten digits, so the text can overshoot and is cut
    // afterwards: for length 8, "2147" followed by "918273645" gives "21479182".
    while (digits.size() < length)
        digits += QString::number(QRandomGenerator::global()->bounded(2147483647));
    return digits.left(length);
}

int RandomInRange(int low, int high) {
    // An empty or reversed range gives low, and the generator is not called with a limit of zero
    // or less.
    if (high <= low)
        return low;
    return low + QRandomGenerator::global()->bounded(high - low);
}
