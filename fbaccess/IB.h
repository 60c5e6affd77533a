/*
 * Declares how the access layer reports errors, along with helpers for status vectors, buffers and
 * identifiers. Both kinds of error derive from EIBError, so one handler can catch them all and the
 * class tells where the error arose. After a failed client call, the code calls IBDataBaseError on
 * the same thread, which reads that thread's status vector. A fault that the layer finds by itself
 * goes through IBError with a value of TIBClientError. Both functions throw and do not return, so
 * code after them is not reached.
 */
#pragma once

#include "base/exception.h"
#include "platform/dataset/DBError.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QString>
#include <QVariantList>

#include <ibase.h>

// The access layer's errors, the client's status vector and the small identifier helpers
// that the layer and the data layer share.

// Errors of the Firebird access layer. SQLCode and IBErrorCode are the server's codes for
// EIBInterBaseError; an EIBClientError carries the ordinal of its TIBClientError in SQLCode.
class EIBError : public EDatabaseError {
public:
    // Hands the message to EDatabaseError and keeps the two codes without checking them. What
    // sqlCode means depends on the class built on top: an EIBClientError for ibeNotSupported holds
    // 4, the position of that value in the enum counted from zero, with 0 as the second code.
    EIBError(int sqlCode, int ibErrorCode, const QString& message)
        : EDatabaseError(message), sqlCode_(sqlCode), ibErrorCode_(ibErrorCode) {}
    // Returns the exception by value and does not throw it; that is left to the caller. The result
    // is a plain EIBError with an IBErrorCode of 0, so handlers for EIBInterBaseError or
    // EIBClientError will not catch it, while one for EIBError will.
    static EIBError CreateMsg(int sqlCode, const QString& message) {
        return EIBError(sqlCode, 0, message);
    }

    // Find out the exception's class before comparing this value. For a server error it is what
    // isc_sqlcode made of the status vector, where errors are negative numbers such as -902; for
    // an error of the layer it is an enum ordinal, which runs from 0 upwards.
    int SQLCode() const noexcept { return sqlCode_; }
    // For errors raised by IBDataBaseError this is slot 1 of the status vector, so it can be
    // compared with the isc_ constants of ibase.h. It is more exact than SQLCode, since many of
    // those codes share one SQL code. It is 0 for every EIBClientError and for what CreateMsg
    // returns.
    int IBErrorCode() const noexcept { return ibErrorCode_; }

private:
    // Set by the constructor, and no member changes it afterwards. It holds either a server SQL
    // code or an enum ordinal, without recording which; the exception's class is the only way to
    // tell.
    int sqlCode_;
    // Holds 0 where no server code exists, so 0 here means "not from a status vector" and should
    // not be looked up as an error number.
    int ibErrorCode_;
};

// Reported by the server or the client library through a status vector.
class EIBInterBaseError : public EIBError {
public:
    // The two codes are both int and follow each other, so swapping them compiles without a
    // complaint: the SQL code comes first, the server's error code second. The name of the call
    // may be left out and is then empty, which is also what IBDataBaseError passes on when it gets
    // a null pointer.
    EIBInterBaseError(int sqlCode, int ibErrorCode, const QString& message,
                      const QString& failedCall = QString())
        : EIBError(sqlCode, ibErrorCode, message), failedCall_(failedCall) {}
    // The client entry point whose status raised the error ("isc_attach_database"); kept
    // apart from the message, which is the server's own text.
    const QString& FailedCall() const noexcept { return failedCall_; }

private:
    // The exception's own copy of the name. FailedCall returns a reference to it, valid only as
    // long as the exception object lives, so code that keeps the name beyond its handler must copy
    // it.
    QString failedCall_;
};

// Detected by the access layer itself.
class EIBClientError : public EIBError {
public:
    // Takes the ordinal as a plain int, to which the enum converts by itself, and stores it where
    // a server error keeps its SQL code. The message must arrive complete: IBError fills in the
    // arguments beforehand, and nothing is formatted here.
    EIBClientError(int ordinal, const QString& message) : EIBError(ordinal, 0, message) {}
};

// The layer's own errors in ordinal order, written once for the enum and for the names of
// the values; the ordinal is the SQLCode of the EIBClientError.
#define VEX_IB_CLIENT_ERRORS(X)                                                                    \
    X(ibeUnknownError)                                                                             \
    X(ibeInterBaseMissing)                                                                         \
    X(ibeInterBaseInstallMissing)                                                                  \
    X(ibeIB60feature)                                                                              \
    X(ibeNotSupported)                                                                             \
    X(ibeNotPermitted)                                                                             \
    X(ibeFileAccessError)                                                                          \
    X(ibeConnectionTimeout)                                                                        \
    X(ibeCannotSetDatabase)                                                                        \
    X(ibeCannotSetTransaction)                                                                     \
    X(ibeOperationCancelled)                                                                       \
    X(ibeDPBConstantNotSupported)                                                                  \
    X(ibeDPBConstantUnknown)                                                                       \
    X(ibeTPBConstantNotSupported)                                                                  \
    X(ibeTPBConstantUnknown)                                                                       \
    X(ibeDatabaseClosed)                                                                           \
    X(ibeDatabaseOpen)                                                                             \
    X(ibeDatabaseNameMissing)                                                                      \
    X(ibeNotInTransaction)                                                                         \
    X(ibeInTransaction)                                                                            \
    X(ibeTimeoutNegative)                                                                          \
    X(ibeNoDatabasesInTransaction)                                                                 \
    X(ibeUpdateWrongDB)                                                                            \
    X(ibeUpdateWrongTR)                                                                            \
    X(ibeDatabaseNotAssigned)                                                                      \
    X(ibeTransactionNotAssigned)                                                                   \
    X(ibeXSQLDAIndexOutOfRange)                                                                    \
    X(ibeXSQLDANameDoesNotExist)                                                                   \
    X(ibeEOF)                                                                                      \
    X(ibeBOF)                                                                                      \
    X(ibeInvalidStatementHandle)                                                                   \
    X(ibeSQLOpen)                                                                                  \
    X(ibeSQLClosed)                                                                                \
    X(ibeDatasetOpen)                                                                              \
    X(ibeDatasetClosed)                                                                            \
    X(ibeUnknownSQLDataType)                                                                       \
    X(ibeInvalidColumnIndex)                                                                       \
    X(ibeInvalidParamColumnIndex)                                                                  \
    X(ibeInvalidDataConversion)                                                                    \
    X(ibeColumnIsNotNullable)                                                                      \
    X(ibeBlobCannotBeRead)                                                                         \
    X(ibeBlobCannotBeWritten)                                                                      \
    X(ibeEmptyQuery)                                                                               \
    X(ibeCannotOpenNonSQLSelect)                                                                   \
    X(ibeNoFieldAccess)                                                                            \
    X(ibeFieldReadOnly)                                                                            \
    X(ibeFieldNotFound)                                                                            \
    X(ibeNotEditing)                                                                               \
    X(ibeCannotInsert)                                                                             \
    X(ibeCannotPost)                                                                               \
    X(ibeCannotUpdate)                                                                             \
    X(ibeCannotDelete)                                                                             \
    X(ibeCannotRefresh)                                                                            \
    X(ibeBufferNotSet)                                                                             \
    X(ibeCircularReference)                                                                        \
    X(ibeSQLParseError)                                                                            \
    X(ibeUserAbort)                                                                                \
    X(ibeDataSetUniDirectional)                                                                    \
    X(ibeCannotCreateSharedResource)                                                               \
    X(ibeWindowsAPIError)                                                                          \
    X(ibeColumnListsDontMatch)                                                                     \
    X(ibeColumnTypesDontMatch)                                                                     \
    X(ibeCantEndSharedTransaction)                                                                 \
    X(ibeFieldUnsupportedType)                                                                     \
    X(ibeCircularDataLink)                                                                         \
    X(ibeEmptySQLStatement)                                                                        \
    X(ibeIsASelectStatement)                                                                       \
    X(ibeRequiredParamNotSet)                                                                      \
    X(ibeNoStoredProcName)                                                                         \
    X(ibeIsAExecuteProcedure)                                                                      \
    X(ibeUpdateFailed)                                                                             \
    X(ibeNotCachedUpdates)                                                                         \
    X(ibeNotLiveRequest)                                                                           \
    X(ibeNoProvider)                                                                               \
    X(ibeNoRecordsAffected)                                                                        \
    X(ibeNoTableName)                                                                              \
    X(ibeCannotCreatePrimaryIndex)                                                                 \
    X(ibeCannotDropSystemIndex)                                                                    \
    X(ibeTableNameMismatch)                                                                        \
    X(ibeIndexFieldMissing)                                                                        \
    X(ibeInvalidCancellation)                                                                      \
    X(ibeInvalidEvent)                                                                             \
    X(ibeMaximumEvents)                                                                            \
    X(ibeNoEventsRegistered)                                                                       \
    X(ibeInvalidQueueing)                                                                          \
    X(ibeInvalidRegistration)                                                                      \
    X(ibeInvalidBatchMove)                                                                         \
    X(ibeSQLDialectInvalid)                                                                        \
    X(ibeSPBConstantNotSupported)                                                                  \
    X(ibeSPBConstantUnknown)                                                                       \
    X(ibeServiceActive)                                                                            \
    X(ibeServiceInActive)                                                                          \
    X(ibeServerNameMissing)                                                                        \
    X(ibeQueryParamsError)                                                                         \
    X(ibeStartParamsError)                                                                         \
    X(ibeOutputParsingError)                                                                       \
    X(ibeUseSpecificProcedures)                                                                    \
    X(ibeSQLMonitorAlreadyPresent)                                                                 \
    X(ibeCantPrintValue)                                                                           \
    X(ibeEOFReached)                                                                               \
    X(ibeEOFInComment)                                                                             \
    X(ibeEOFInString)                                                                              \
    X(ibeParamNameExpected)                                                                        \
    X(ibeSuccess)                                                                                  \
    X(ibeReserved104) /* a slot that is never raised */                                            \
    X(ibeNoOptionsSet)                                                                             \
    X(ibeNoDestinationDirectory)                                                                   \
    X(ibeNosourceDirectory)                                                                        \
    X(ibeNoUninstallFile)                                                                          \
    X(ibeOptionNeedsClient)                                                                        \
    X(ibeOptionNeedsServer)                                                                        \
    X(ibeInvalidOption)                                                                            \
    X(ibeInvalidOnErrorResult)                                                                     \
    X(ibeInvalidOnStatusResult)                                                                    \
    X(ibeDPBConstantUnknownEx)                                                                     \
    X(ibeTPBConstantUnknownEx)                                                                     \
    X(ibeSV5APIError)                                                                              \
    X(ibeThreadFailed)                                                                             \
    X(ibeFieldSizeError)

// Turns each list entry into an enumerator followed by a comma; the comma after the last one is
// allowed in an enum. This helper is undefined again right after use, but the list macro has to
// stay defined because IB.cpp expands it a second time to make the names.
#define VEX_IB_CLIENT_ERROR_VALUE(name) name,
// No entry sets a value, so the ordinals run from 0 without gaps: ibeUnknownError is 0,
// ibeReserved104 is 104 and ibeFieldSizeError is 118. Inserting or removing an entry shifts all
// that follow and so changes the SQLCode that their exceptions carry. That is why the unused slot
// 104 must stay in place.
enum TIBClientError { VEX_IB_CLIENT_ERRORS(VEX_IB_CLIENT_ERROR_VALUE) };
#undef VEX_IB_CLIENT_ERROR_VALUE
// Gives 119, from the last ordinal, 118, plus one. It is tied to ibeFieldSizeError by name, so an
// entry added after that one must also be named here. Otherwise the name table in IB.cpp gets more
// strings than it has room for and does not compile, and IBClientErrorText would treat the new
// value as out of range.
constexpr int IBClientErrorCount = ibeFieldSizeError + 1;

// The format text of a client error (its name for the values that are never raised).
QString IBClientErrorText(TIBClientError code);

// Formats the code's text with the arguments (Format's %s, %d) and raises EIBClientError.
[[noreturn]] void IBError(TIBClientError code, const QVariantList& args = {});

// The calling thread's status vector: every client call of this thread fills it.
ISC_STATUS* StatusVector();

// Builds the message from the calling thread's status vector and raises EIBInterBaseError.
// The server's text is decoded with the code page (65535: bytes one to one). failedCall
// names the client entry point; it is traced and kept in the exception, not in the text.
[[noreturn]] void IBDataBaseError(quint16 codePage, const char* failedCall = nullptr);

// The lines the client makes of a status vector (fb_interpret, else isc_interprete), as
// the server wrote them.
QByteArrayList InterpretStatusLines(const ISC_STATUS* status);

// True when the calling thread's status vector holds one of the codes after an error
// (isc_arg_gds) or number (isc_arg_number) entry; warnings are not looked at.
bool StatusVectorHasCode(std::initializer_list<ISC_STATUS> codes);

// Resizes a buffer and zero-fills everything past the old size.
void ReallocZeroFill(QByteArray& buffer, qsizetype newSize);

// Identifier helpers for SQL text.
QString FormatIdentifier(int dialect, const QString& name);
// Gives the bare name behind an identifier as written in SQL. Outside dialect 1 a name in quotes
// loses them and keeps its case and inner spaces; any other name is trimmed and put in upper case,
// as the server does with unquoted names. So customer becomes CUSTOMER, while "Customer" in quotes
// stays Customer. In dialect 1 quotes get no special treatment.
QString UnquoteIdentifier(int dialect, const QString& name);
// Makes a bare name fit for SQL text. Outside dialect 1 it is always quoted, with inner quotes
// doubled and neither case nor spaces changed, so the name must already be spelled as the database
// stores it: customer would not match a column CUSTOMER. UnquoteIdentifier with the same dialect
// gives the name back. In dialect 1 the result is trimmed, in upper case and without quotes.
QString QuoteIdentifier(int dialect, const QString& name);

// Decimal digits of random integers, cut to the length (cursor names).
QString RandomDigits(int length);
// low + a random integer in 0 .. high - low - 1.
int RandomInRange(int low, int high);
