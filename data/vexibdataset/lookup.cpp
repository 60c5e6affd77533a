// The look-up preparation of the framework's field classes: a look-up table restricted by
// the record, a look-up SELECT with parameters from the record, or a value list edited in
// a memory table and written back into OjearSQL.

#include "data/vexibdataset/lookup.h"

#include "base/exception.h"
#include "base/stringlist.h"
#include "base/trace.h"
#include "base/vexutils/programvars.h"
#include "base/vexutilsbase/texthelpers.h"
#include "data/vexdatasource.h"
#include "data/vexibdataset/dataset.h"
#include "data/vexibdataset/fields.h"
#include "data/vexibquery.h"
#include "data/vexibtable.h"
#include "data/vexmemorytable.h"
#include "platform/dataset/TFieldDefs.h"
#include "platform/dataset/TParams.h"

namespace {

const QString kCodigo = QStringLiteral("CODIGO");
const QString kDescripcion = QStringLiteral("DESCRIPCION");
constexpr int kValueListSize = 1024;

// PrepareOjear serves only fields whose dataset is one of these four classes.
bool IsFrameworkDataSet(const TDataSet* dataSet) {
    return qobject_cast<const TVexIBQuery*>(dataSet) ||
           qobject_cast<const TVexIBDataSet*>(dataSet) ||
           qobject_cast<const TVexIBTable*>(dataSet) ||
           qobject_cast<const TVexMemoryTable*>(dataSet);
}

// The SIMULACION program variable as a number; 1 when empty or not a number.
int SimulationLevel() {
    bool ok = false;
    const int level = GetVariable(QStringLiteral("SIMULACION")).toInt(&ok);
    return ok ? level : 1;
}

} // namespace

QString OjearComponentName(const QString& table) {
    return QString(table).replace(u'$', u'_');
}

// Doubling the quotes keeps an apostrophe in the text from ending the literal: A;B'C is sent as
// 'A;B''C'.
QString OjearOptionsSelect(const QString& options) {
    return QStringLiteral("SELECT S_SUBCADENA AS \"Opciones\" FROM DIVIDE_CADENA_LARGA('") +
           QString(options).replace(QStringLiteral("'"), QStringLiteral("''")) +
           QStringLiteral("')");
}

// Picks one of three preparations from the kind of field and from whether OjearTabla and OjearSQL
// are filled, then hooks the result to the field's own data source. The output arguments are
// written only on success, so a false return leaves them as they were. The datasets and the source
// are kept in Parts() and reused by the next call, so the caller must not delete them.
bool TVexFieldExtras::PrepareOjear(TOjearKind kind, TDataSet*& dataSet, TVexDataSource*& dataSource,
                                   const TOjearParamCallback& paramCallback, bool allRows) {
    const bool hasTable = !OjearTabla().isEmpty();
    const bool hasSql = SqlLines().Count() > 0;
    if (!IsFrameworkDataSet(field_->DataSet()) || (!hasTable && !hasSql))
        return false;
    // This may put the field's own dataset into insert state, which is why a request for all rows
    // skips it.
    if (hasTable && !allRows)
        InsertWhenEmpty();
    TDataSet* prepared = nullptr;
    // An integer field uses the table whenever there is no SQL. The other kinds use it always
    // under allRows, and otherwise only with a table and no SQL. An integer field with SQL under
    // allRows matches none of the three branches and ends in false.
    const bool tableLookup =
        kind == TOjearKind::Integer ? !hasSql : (hasTable || allRows) && (!hasSql || allRows);
    if (tableLookup && !(prepared = PrepareOjearTable(allRows)))
        return false;
    // With both a table and SQL, the SQL supplies the rows and the table only its name.
    if (hasTable && hasSql && !allRows)
        prepared = PrepareOjearQuery(paramCallback);
    if (kind != TOjearKind::Integer && !hasTable && !allRows)
        prepared = PrepareValueList(kind == TOjearKind::LongText);
    if (!prepared)
        return false;
    QPointer<TVexDataSource>& source = Parts().ojearDataSource;
    // The pointers in Parts() are QPointers: if the object was destroyed elsewhere they read as
    // null and a new one is made.
    if (!source)
        source = new TVexDataSource(field_);
    source->SetDataSet(prepared);
    // The state is noted before the filters run, because a failing filter can close the dataset. A
    // table prepared under allRows is still closed at this point and must not be opened by the
    // recovery below.
    const bool wasOpen = prepared->Active();
    try {
        source->ApplyFiltros();
    } catch (const std::exception& e) {
        Trace(tlWarning, QStringLiteral("GetOjearDataSet ") + field_->FieldName() +
                             QStringLiteral(": ") + MessageOf(e));
        source->ClearFiltros();
        // A refused filter leaves a table closed: the look-up shows it unfiltered.
        if (wasOpen && !prepared->Active())
            prepared->Open();
    }
    dataSet = prepared;
    dataSource = source;
    return true;
}

// Asking on an empty browsing dataset starts a record, so the look-up has one to fill.
void TVexFieldExtras::InsertWhenEmpty() const {
    TDataSet* own = field_->DataSet();
    // Bof and Eof together mean that there are no rows. A record already being edited or inserted
    // is the one to fill, so nothing is started then.
    if (own->Active() && own->State() != dsEdit && own->State() != dsInsert && own->Bof() &&
        own->Eof())
        own->Insert();
}

// The look-up table restricted to the record's values of OjearDatos; a failure gives none.
TDataSet* TVexFieldExtras::PrepareOjearTable(bool allRows) {
    try {
        QPointer<TVexIBTable>& own = Parts().ojearTable;
        if (!own)
            own = new TVexIBTable(field_);
        TVexIBTable* table = own;
        table->SetTransaction(FieldTransaction());
        // Closing and dropping the filter come first, so the new table name and exclusions go into
        // the next select and the last look-up's filter does not carry over.
        table->Close();
        table->SetFiltered(false);
        table->SetTableName(OjearTabla());
        // Under allRows an empty OjearExcluir is replaced by OjearDatos, so the record's own field
        // names serve as the excluded columns.
        table->SetExcluirCampos(allRows && OjearExcluir().isEmpty() ? OjearDatos()
                                                                    : OjearExcluir());
        QStringList values;
        const int excluded = table->NroExcluir();
        // The words of OjearDatos pair with those of OjearExcluir by position. With OjearExcluir
        // EMPRESA;SERIE, OjearDatos EMP;SER and a record holding 1 and A, the values become 1;A. A
        // null EMP gives ;A, the empty place keeping SERIE in second position. A name that is not
        // in the record raises, and the handler below turns that into no look-up.
        for (int i = 1; i <= excluded; ++i) {
            const TField* source = field_->DataSet()->FieldByName(
                ExtractWord(OjearDatos(), i, QStringLiteral(";"), false));
            values << (source->IsNull() ? QString() : source->AsString());
        }
        table->SetExcluirValores(values.join(u';'));
        // Under allRows the table is handed back closed, for the caller to open.
        if (!allRows) {
            table->SetTitulo(QString());
            table->setObjectName(OjearComponentName(OjearTabla()));
            table->Open();
        }
        return table;
    } catch (const std::exception& e) {
        Trace(tlWarning, QStringLiteral("GetOjearDataSet ") + field_->FieldName() +
                             QStringLiteral(": ") + MessageOf(e));
        return nullptr;
    }
}

// The look-up SELECT of OjearSQL; a column OPCIONES_F6 turns it into the list of options
// its first row holds.
TDataSet* TVexFieldExtras::PrepareOjearQuery(const TOjearParamCallback& paramCallback) {
    QPointer<TVexIBQuery>& own = Parts().ojearQuery;
    if (!own)
        own = new TVexIBQuery(field_);
    TVexIBQuery* query = own;
    query->SetTransaction(FieldTransaction());
    query->Close();
    query->SQL()->SetText(SqlLines().Text());
    // The parameters belong to the statement just set, so they are filled after the text and
    // before the open.
    FillOjearParams(query, paramCallback);
    query->Open();
    if (const TField* options = query->FindField(QStringLiteral("OPCIONES_F6"))) {
        // The text must be read before Close, since it comes from the current row. An empty result
        // gives an empty list of options.
        const QString text = query->IsEmpty() ? QString() : options->AsString();
        query->Close();
        query->SQL()->SetText(OjearOptionsSelect(text));
    }
    query->SetTitulo(OjearTitulo());
    query->setObjectName(OjearComponentName(OjearTabla()));
    query->SetTableName(OjearTabla());
    // Still open unless the options statement replaced the first one above.
    if (!query->Active())
        query->Open();
    return query;
}

// Each parameter takes the first source that fits: a field of the record with its name, then the
// two reserved names, then the callback. A record field called SIMULACION therefore wins over the
// program variable. Without a callback an unmatched parameter is left untouched.
void TVexFieldExtras::FillOjearParams(TVexIBQuery* query,
                                      const TOjearParamCallback& paramCallback) const {
    const TDataSet* own = field_->DataSet();
    TParams* params = query->Params();
    for (int i = 0; i < params->Count(); ++i) {
        TParam* param = params->Items(i);
        if (const TField* source = own->FindField(param->Name()))
            param->SetValue(source->Value());
        else if (param->Name().compare(QLatin1String("NOMBRE_CAMPO"), Qt::CaseInsensitive) == 0)
            param->SetAsString(field_->FieldName());
        else if (param->Name().compare(QLatin1String("SIMULACION"), Qt::CaseInsensitive) == 0)
            param->SetAsInteger(SimulationLevel());
        else if (paramCallback)
            paramCallback(param);
    }
}

// The lines "code=description" of OjearSQL as rows of the value-list table, written back
// after every post and delete.
TDataSet* TVexFieldExtras::PrepareValueList(bool longText) {
    TVexMemoryTable* table = ValueListTable();
    // The handlers of the last call must be off while the rows are loaded. Otherwise each Post
    // below would run WriteValueList and rewrite OjearSQL while this loop is still reading its
    // lines.
    table->AfterPost = {};
    table->AfterDelete = {};
    table->Open();
    TField* code = table->FieldByName(kCodigo);
    TField* description = table->FieldByName(kDescripcion);
    code->SetDisplayLabel(QString::fromUtf8("Código"));
    description->SetDisplayLabel(QString::fromUtf8("Descripción"));
    int codeWidth = 0;
    int descriptionWidth = 0;
    const TStringList& lines = SqlLines();
    for (int i = 0; i < lines.Count(); ++i) {
        const QString line = lines.Strings(i);
        // Only the first separator splits the line. With "=" as separator, A=Red=Dark gives code A
        // and description Red=Dark, and a line B gives code B with no description.
        const int separator = line.indexOf(lines.NameValueSeparator());
        QString codeText = separator < 0 ? line : line.left(separator);
        QString descriptionText = separator < 0 ? QString() : line.mid(separator + 1);
        if (!longText) {
            codeText.truncate(kValueListSize);
            descriptionText.truncate(kValueListSize);
        }
        table->Append();
        code->SetAsString(codeText);
        description->SetAsString(descriptionText);
        table->Post();
        // The display widths follow the longest text actually loaded in each column.
        codeWidth = qMax(codeWidth, static_cast<int>(codeText.size()));
        descriptionWidth = qMax(descriptionWidth, static_cast<int>(descriptionText.size()));
    }
    code->SetDisplayWidth(codeWidth);
    description->SetDisplayWidth(descriptionWidth);
    // The handler captures this object, which must still exist whenever the table posts or
    // deletes.
    const TDataSetNotifyEvent writer = [this](TDataSet* dataSet) { WriteValueList(dataSet); };
    table->AfterPost = writer;
    table->AfterDelete = writer;
    return table;
}

TVexMemoryTable* TVexFieldExtras::ValueListTable() {
    QPointer<TVexMemoryTable>& list = Parts().ojearValueList;
    if (list) {
        list->Close();
        return list;
    }
    // The columns are defined once, at creation; a reused table is only closed.
    list = new TVexMemoryTable(field_);
    list->FieldDefs().Add(kCodigo, ftString, kValueListSize);
    list->FieldDefs().Add(kDescripcion, ftString, kValueListSize);
    return list;
}

// The list writer: OjearSQL again from the table's rows in order, "code=description" or
// the code alone.
void TVexFieldExtras::WriteValueList(TDataSet* table) {
    // Rows are written back only from this field's own list and only while OjearSQL still is a
    // value list. Once a look-up table is set, its text is a SELECT that must not be overwritten.
    if (!parts_ || table != parts_->ojearValueList || !OjearTabla().isEmpty() ||
        SqlLines().Count() == 0)
        return;
    // The walk over the rows moves the cursor, so the user's position is kept here and restored at
    // the end.
    const TBookmark position = table->GetBookmark();
    QStringList lines;
    table->WithControlsDisabled([&] {
        // Every row, also those a filter of the look-up hides: they are lines of the list.
        const bool filtered = table->Filtered();
        table->SetFiltered(false);
        for (table->First(); !table->Eof(); table->Next()) {
            const QString code = table->FieldByName(kCodigo)->AsString();
            const QString description = table->FieldByName(kDescripcion)->AsString();
            // Without a description the separator is left out too, so a line B is read and written
            // back as B.
            lines << (description.isEmpty() ? code : code + u'=' + description);
        }
        table->SetFiltered(filtered);
        SqlLines().SetText(lines.join(QStringLiteral("\r\n")));
    });
    try {
        // The list is already written by now, so a position that cannot be restored is only
        // traced.
        if (!position.isEmpty() && table->BookmarkValid(position))
            table->GotoBookmark(position);
    } catch (const std::exception& e) {
        Trace(tlTrace, QStringLiteral("GetOjearDataSet: ") + MessageOf(e));
    }
}
