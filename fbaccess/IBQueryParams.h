#pragma once

#include <QString>

class TIBSQLDA;
class TParams;

// How the query dataset (TIBQuery) reads the parameters of its SQL text; pure, so that the
// EXECUTE BLOCK rule and the keeping of values are tested without a database.

// An EXECUTE BLOCK split at the AS that ends its header: head is the text up to and with
// the blank after that AS, followed by "BEGIN END"; body is the rest. Any other text is all
// head. Comments and quoted texts hold no words.
struct TExecuteBlockSplit {
    QString head;
    QString body;
};
TExecuteBlockSplit SplitExecuteBlock(const QString& text);

// Rebuilds params from the text's named parameters (the header's only, for an EXECUTE
// BLOCK), keeping the values of parameters whose names the old list has too. Returns the
// parsed text: the named parameters replaced by "?", an EXECUTE BLOCK's body unchanged.
QString ReadQueryParams(const QString& text, TParams& params);

// Sets the statement's parameters from the collection by name: each distinct name once,
// every statement parameter of that name taking the value (the name as written, else as
// an unquoted one, which the statement upper-cases). A name the statement lacks is left
// out. Null sets null; otherwise the value goes by its data type, and a type without a
// mapping (fixed char, wide string ...) raises ibeNotSupported.
void CopyParamsToStatement(const TParams& params, TIBSQLDA& statementParams);
