#pragma once

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

class TIBTransaction;

// What a writing statement may touch: the relation it writes or the procedure it runs (by its
// first words), then every other name in it, for a routine it calls or a relation it reads
// (comments and literals skipped; a quoted name as it stands, any other upper-cased). Empty
// when the first words don't tell (EXECUTE BLOCK, a packaged routine, anything but INSERT,
// UPDATE, DELETE, MERGE and EXECUTE PROCEDURE).
QStringList WrittenObjects(const QByteArray& statementText);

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

    // The names as WrittenObjects gives them; none may write anything.
    bool MayChange(const QStringList& written) const;

private:
    bool everything_ = false;
    QSet<QString> reaching_;
};
