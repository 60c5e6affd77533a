#pragma once

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

class TIBTransaction;

// The relation a statement writes or the procedure it runs, by its first words (comments
// skipped; a quoted name as it stands, any other upper-cased); empty when the text does not
// say (EXECUTE BLOCK, a packaged routine, anything but INSERT, UPDATE, DELETE, MERGE and
// EXECUTE PROCEDURE).
QString WrittenObject(const QByteArray& statementText);

// What the catalogue says about who may write what: each object and the objects it refers to
// (procedures, triggers and views to relations and procedures), each relation and its
// triggers, each relation and the relations its writes cascade into, and the routines whose
// writes can't be seen (dynamic statements, external code, no source).
struct IBWriteGraph {
    QHash<QString, QStringList> refersTo;
    QHash<QString, QStringList> triggersOf;
    QHash<QString, QStringList> cascadesTo;
    QSet<QString> opaque;

    // Read in the transaction, which must be active.
    static IBWriteGraph Read(TIBTransaction* transaction);
};

// Whether writing a relation or running a procedure may change one of the watched relations,
// or what the watched procedures read: through the triggers it fires, the procedures it runs
// and the keys it cascades along. A routine the catalogue can't see into may write anything.
class IBWriteReach {
public:
    IBWriteReach(const IBWriteGraph& graph, const QStringList& relations,
                 const QStringList& procedures);

    // The object as WrittenObject gives it; an empty one may write anything.
    bool MayChange(const QString& written) const;

private:
    bool everything_ = false;
    QSet<QString> reaching_;
};
