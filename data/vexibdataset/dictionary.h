#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

class QObject;
class TCampo;
class TDataSet;
class TDicInterno;
class TDictionaryPlan;
class TIBSQL;
class TIBTransaction;
class TRels;
class TStringList;

// The routines that join a framework dataset with its data dictionary. They work on any
// dataset through its published properties, read and written by name (an absent one is
// skipped); the dictionary, the key list, the relations and the insert statement are
// reached through the functions below, which know the framework's dataset classes.

// --- Members of the framework's dataset classes ---

// The dictionary of a Firebird dataset, when it is a TDicInterno; null otherwise.
TDicInterno* DataSetDictionary(const QObject* dataSet);
// The relations collection of a framework dataset; null for other classes.
TRels* DataSetRels(const QObject* dataSet);
// What AplicaDiccionario keeps between the opens of a framework dataset; null for classes
// that keep nothing (each apply then finds it again).
TDictionaryPlan* DataSetDictionaryPlan(const QObject* dataSet);
// The key list of the dataset (its published PrimaryKeyFields); empty without one.
QStringList DataSetKeys(const QObject* dataSet);
// The insert statement of a framework dataset; null for other classes.
TIBSQL* DataSetInsertStatement(const QObject* dataSet);

// --- The routines ---

// The open-time read: the dictionary (LeeDicInterno), the table name when empty, the
// constant defaults moved into the insert statement, and the relations.
void PreparaDiccionario(TDataSet* dataSet);
// True when the default is now carried by the insert statement or cannot be used; False
// when the statement takes the field as a parameter (or has a form not recognised), so
// that the default goes onto the record.
bool InsertaValDef(TDataSet* dataSet, const QString& fieldName, const QString& defaultValue);
// Fills the dataset's relations from the foreign keys of its table, on the connection's
// default transaction (the dataset's own without one), ending only what it started.
void LeeRelaciones(TDataSet* dataSet);
bool BuscaRelacion(const QObject* dataSet, const QString& fieldName, QString& tablaRel,
                   QString& campoRel, QString& camposDatos, QString& camposExcluir);
// New-record initialisation: alGrabar False when the record is created, True when the
// inserted record is about to be posted.
void InicRegistro(TDataSet* dataSet, bool alGrabar);
TCampo* GetCampoDic(const QObject* dataSet, const QString& fieldName);
// The same entry for reading only: a borrowed dictionary is not copied for it.
const TCampo* ReadCampoDic(const QObject* dataSet, const QString& fieldName);
void AplicaDiccionario(TDataSet* dataSet);
void OrdenaCampos(TDataSet* dataSet);
// Display labels from the dictionary's label columns (CampoEtiqueta) of the current record.
void TakeDictionaryCaptions(TDataSet* dataSet);
// Read-only state of each protected field from its condition (the dictionary's, else the
// list's own); with skipReadOnly a field already read-only is left alone.
void ProtectFields(TDataSet* dataSet, const TStringList& protectedFields, bool skipReadOnly);
// Sets the insert statement's text alone: the dataset's notice of a changed text would close
// and unprepare the whole dataset, and this runs while it opens or posts.
void ReplaceInsertText(TIBSQL* statement, const QString& text);
// The framework datasets commit their work at once unless told to hold it.
void CommitRetainingUnlessDelayed(TIBTransaction* transaction, bool delayCommit);

// --- Pure pieces ---

// The walk of InsertaValDef over an insert statement's text (see InsertaValDef); when the
// statement is rewritten, newStatement receives the new text, else it is left empty.
bool InsertDefaultIntoStatement(const QString& statement, const QString& fieldName,
                                const QString& defaultValue, QString& newStatement);
// The insert statement without the named columns (as the catalogue stores them) and their
// values; a statement of another form than InsertaValDef reads is returned as it is.
QString InsertWithoutColumns(const QString& statement, const QStringList& columns);
// BuscaRelacion over a relations collection.
bool FindRelation(const TRels& rels, const QString& fieldName, QString& tablaRel, QString& campoRel,
                  QString& camposDatos, QString& camposExcluir);
// "#0." with the minimum decimals as "0" and the rest of the scale as "#": minScale when 0
// or more, else the text of MIN_ESCALA as an integer (2 when empty or not a number).
QString ScaleDisplayFormat(int scale, int minScale, const QString& minEscala);
// The field names in the order OrdenaCampos gives them, from (name, position) entries.
QStringList OrderedFieldNames(const QStringList& fields, const QList<QPair<QString, int>>& entries);
// The key condition handed to UT_GEN_NRO_LINEA: every key field before the last, each one
// required ("No se ha inicializado la clave X" otherwise).
QString LineCounterKeyCondition(const TDataSet* dataSet, const QStringList& keys);
