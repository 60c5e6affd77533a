#include "data/vexibdataset/fields.h"

#include "base/datetime.h"
#include "base/variants.h"
#include "base/vexutils/programvars.h"
#include "data/vexdbutils/datasetlookups.h"
#include "data/vexdbutils/lookupsql.h"
#include "data/vexibdataset/fieldtext.h"
#include "fbaccess/IBCustomDataSet.h"
#include "fbaccess/IBDatabase.h"
#include "fbaccess/IBSQL.h"
#include "fbaccess/transactionscope.h"
#include "platform/dataset/TDataSet.h"

#include <QScopeGuard>

#include <optional>

namespace {

void RegisterFieldEventTypes() {
    static const bool once = [] {
        RegisterEventType<TNotifyEvent>();
        RegisterEventType<TMetodoBusqueda>();
        return true;
    }();
    (void)once;
}

// The date short entries complete against: FECHA_TRABAJO, or today when it is empty or
// not a date. It is looked up and read as a date again only after the variables changed,
// not on every write.
TDateTime WorkingDate() {
    static quint64 readAt = 0;
    static std::optional<TDateTime> working;
    const quint64 version = VariablesVersion();
    if (version == 0 || version != readAt) {
        TDateTime date = 0;
        working = TryStrToDateTime(GetVariable(QStringLiteral("FECHA_TRABAJO")), &date)
                      ? std::optional(date)
                      : std::nullopt;
        readAt = version;
    }
    return working ? *working : Date();
}

// The platform's settings AsignaCampo copies, by their published names; a format setting
// the other class lacks is skipped.
const char* const kPlatformSettings[] = {
    "FieldName",     "DisplayLabel",  "DisplayWidth",     "FieldKind",
    "Origin",        "ProviderFlags", "ReadOnly",         "Required",
    "Visible",       "Alignment",     "CustomConstraint", "ConstraintErrorMessage",
    "LookupDataSet", "KeyFields",     "LookupKeyFields",  "LookupResultField",
    "EditMask",      "DisplayFormat", "EditFormat",       "Currency",
    "Precision",     "MinValue",      "MaxValue",         "DisplayValues",
    "Index"};

void CopyPlatformSettings(TField* target, const TField* source) {
    target->setObjectName(source->objectName());
    for (const char* name : kPlatformSettings) {
        const QString n = QString::fromLatin1(name);
        if (IsPublishedProp(source, n) && IsPublishedProp(target, n))
            SetPropValue(target, n, GetPropValue(source, n));
    }
}

} // namespace

// ---- shared part

TVexFieldExtras::TVexFieldExtras(TField* field) : field_(field) {
    RegisterFieldEventTypes();
}

TVexFieldExtras::~TVexFieldExtras() {
    // The lists go after this part: they must not call back into it.
    if (!parts_)
        return;
    if (parts_->ojearSQL)
        parts_->ojearSQL->OnChange = nullptr;
    if (parts_->ojearDescSql)
        parts_->ojearDescSql->OnChange = nullptr;
}

TVexFieldExtras::LookUpParts& TVexFieldExtras::Parts() const {
    if (!parts_)
        parts_ = std::make_unique<LookUpParts>();
    return *parts_;
}

TStringList& TVexFieldExtras::Lines(std::unique_ptr<TStringList>& list) {
    if (!list)
        list = std::make_unique<TStringList>();
    return *list;
}

TStringList& TVexFieldExtras::SqlLines() const {
    std::unique_ptr<TStringList>& lines = Parts().ojearSQL;
    if (!lines) {
        Lines(lines).OnChange = [this](QObject*) {
            const_cast<TVexFieldExtras*>(this)->OjearSQLChanged();
        };
    }
    return *lines;
}

TStringList& TVexFieldExtras::DescLines() const {
    std::unique_ptr<TStringList>& lines = Parts().ojearDescSql;
    if (!lines) {
        Lines(lines).OnChange = [this](QObject*) {
            const_cast<TVexFieldExtras*>(this)->OjearDescSqlChanged();
        };
    }
    return *lines;
}

void TVexFieldExtras::CopyLines(TStringList& target, const TStringList* source) {
    if (source)
        target.Assign(*source);
    else
        target.Clear();
}

void TVexFieldExtras::SetValorPorDefecto(const QString& value) {
    if (value != s_.ValorPorDefecto)
        s_.ValorPorDefecto = value;
}

void TVexFieldExtras::SetOjearTabla(const QString& table) {
    if (table == s_.OjearTabla)
        return;
    s_.OjearTabla = table;
    SetDescLines(QString());
    SetDescSqlActual(false);
}

void TVexFieldExtras::SetOjearDescCampo(const QString& column) {
    if (column == s_.OjearDescCampo)
        return;
    s_.OjearDescCampo = column;
    SetDescLines(QString());
    SetDescSqlActual(column.isEmpty());
}

void TVexFieldExtras::SetDescSqlActual(bool on) {
    if (!on && s_.OjearDescCampo.isEmpty())
        return;
    if (on && !parts_)
        return; // what a field without the parts reads
    Parts().descSqlActual = on;
}

void TVexFieldExtras::OjearSQLChanged() {
    SetDescLines(QString());
    SetDescSqlActual(false);
}

// Lines written from outside are the statement for the dataset's current table.
void TVexFieldExtras::OjearDescSqlChanged() {
    LookUpParts& parts = Parts();
    parts.lastText.reset(); // a description read by another statement is no longer this one's
    if (parts.writingDescLines)
        return;
    parts.descTable = TableName();
    SetDescSqlActual(DescLines().Count() > 0);
}

void TVexFieldExtras::SetDescLines(const QString& text) {
    LookUpParts& parts = Parts();
    parts.writingDescLines = true;
    auto done = qScopeGuard([&parts] { parts.writingDescLines = false; });
    DescLines().SetText(text);
}

QString TVexFieldExtras::TableName() const {
    const TDataSet* ds = field_->DataSet();
    return ds ? GetStrProp(ds, QStringLiteral("TableName")) : QString();
}

TStringList* TVexFieldExtras::OjearDescSql() {
    const QString table = TableName();
    LookUpParts& parts = Parts();
    if (!parts.descSqlActual || table != parts.descTable) {
        parts.descTable = table;
        SetDescLines(BuildDescSql());
        parts.descSqlActual = true;
    }
    return &DescLines();
}

// Without a description column there is no statement to build: "max()" would not prepare.
QString TVexFieldExtras::BuildDescSql() const {
    TIBTransaction* tr = FieldTransaction();
    if (!tr || s_.OjearDescCampo.isEmpty())
        return QString();
    try {
        return BuildMaxCounterSQL(tr, {.detailTable = Parts().descTable,
                                       .detailField = field_->FieldName(),
                                       .masterTable = s_.OjearTabla,
                                       .keyText = SqlLines().Text(),
                                       .counter = s_.OjearDescCampo});
    } catch (const std::exception&) {
        return QString(); // a statement that cannot be built is no statement
    }
}

TIBTransaction* TVexFieldExtras::FieldTransaction() const {
    if (const TDataSet* ds = field_->DataSet())
        if (TIBTransaction* tr = GetDataSetTransaction(ds))
            return tr;
    if (const QObject* owner = field_->parent())
        return owner->findChild<TIBTransaction*>(QStringLiteral("FIBT"),
                                                 Qt::FindDirectChildrenOnly);
    return nullptr;
}

QString TVexFieldExtras::GetOjearDesc() {
    const TStringList* lines = OjearDescSql(); // a rebuilt statement forgets the cached text
    const QString text = field_->AsString();
    LookUpParts& parts = Parts();
    if (parts.lastText && *parts.lastText == text)
        return parts.lastDesc;
    parts.lastText = text;
    parts.lastDesc.clear();
    try {
        parts.lastDesc = ReadDescription(*lines, text);
    } catch (...) {
        parts.lastText.reset(); // the next call reads again rather than trusting a failed read
        throw;
    }
    return parts.lastDesc;
}

QString TVexFieldExtras::ReadDescription(const TStringList& lines, const QString& text) {
    TIBTransaction* tr = FieldTransaction();
    if (lines.Count() == 0 || !tr)
        return QString();
    TransactionScope scope(tr);
    TIBSQL* statement = DescStatement(tr);
    if (!statement->Prepared())
        statement->Prepare();
    if (!FillDescParams(statement, text)) {
        scope.Rollback();
        return QString();
    }
    auto close = qScopeGuard([statement] {
        try {
            statement->Close();
        } catch (const std::exception&) {
            // the read's own error is the one to report
        }
    });
    statement->ExecQuery();
    const QString desc = statement->GetEOF() ? QString() : statement->Fields(0)->AsString();
    close.dismiss();
    statement->Close();
    scope.Rollback();
    return desc;
}

TIBSQL* TVexFieldExtras::DescStatement(TIBTransaction* tr) {
    std::unique_ptr<TIBSQL>& own = Parts().descStatement;
    if (!own)
        own = std::make_unique<TIBSQL>();
    TIBSQL* statement = own.get();
    const auto* ib = qobject_cast<const TIBCustomDataSet*>(field_->DataSet());
    TIBDatabase* db = ib && ib->Database() ? ib->Database() : tr->DefaultDatabase();
    if (statement->Transaction() != tr || statement->Database() != db) {
        statement->FreeHandle();
        statement->SetTransaction(tr);
        statement->SetDatabase(db);
    }
    statement->SetSQL(DescLines());
    return statement;
}

// This field's parameter takes its text, the others the dataset's fields of their names;
// false when one names no field.
bool TVexFieldExtras::FillDescParams(TIBSQL* statement, const QString& text) const {
    TIBSQLDA* params = statement->Params();
    const TDataSet* ds = field_->DataSet();
    for (int i = 0; i < params->Count(); ++i) {
        TIBSQLVAR* param = params->Vars(i);
        if (param->Name().compare(field_->FieldName(), Qt::CaseInsensitive) == 0) {
            param->SetAsString(text);
            continue;
        }
        const TField* other = ds ? ds->FindField(param->Name()) : nullptr;
        if (!other)
            return false;
        param->SetAsVariant(other->Value());
    }
    return true;
}

void TVexFieldExtras::AsignaCampo(const TField* other) {
    CopyPlatformSettings(field_, other);
    const auto* source = dynamic_cast<const TVexFieldExtras*>(other);
    if (!source)
        return;
    s_ = source->s_;
    Lines(Parts().ojearInsert).Assign(Lines(source->Parts().ojearInsert));
    Lines(Parts().ojearUpdate).Assign(Lines(source->Parts().ojearUpdate));
    SqlLines().Assign(source->SqlLines());
    DescLines().Assign(source->DescLines());
    SetDescSqlActual(source->DescSqlActual());
    Parts().lastText.reset();
}

QString TVexFieldExtras::TextToStore(const QString& input, bool memo) const {
    QString text = input;
    if (s_.Codigo)
        text = memo ? MemoCodeText(input) : CodeText(input);
    if (s_.SiNo)
        text = YesNoText(input);
    if (s_.EsCif && !input.isEmpty())
        text = TaxIdText(input, s_.CorregirCif);
    return text;
}

// ---- string and long text

TVexIBStringField::TVexIBStringField(QObject* owner)
    : TIBStringField(owner), TVexFieldExtras(this) {}

void TVexIBStringField::SetAsString(const QString& text) {
    const QString stored = TextToStore(text, false);
    if (text.isEmpty() && EmptyStrIsNull())
        Clear();
    else
        TIBStringField::SetAsString(stored);
}

void TVexIBStringField::SetAsVariant(const QVariant& value) {
    if (VarIsStr(value))
        SetAsString(value.toString());
    else
        TIBStringField::SetAsVariant(value);
}

QString TVexIBStringField::GetText(bool displayText) const {
    const QString text = TIBStringField::GetText(displayText);
    if (text.isEmpty() || !EsContrasena())
        return text;
    const auto* ib = qobject_cast<const TIBCustomDataSet*>(DataSet());
    const TIBDatabase* db = ib ? ib->Database() : nullptr;
    if (db && db->Params()->Values(QStringLiteral("user_name")) == QLatin1String("SYSDBA"))
        return text;
    return MaskedText(text);
}

TVexIBMemoField::TVexIBMemoField(QObject* owner) : TIBMemoField(owner), TVexFieldExtras(this) {}

// The base class writes text through SetAsVariant, so both end in one store.
void TVexIBMemoField::SetAsString(const QString& text) {
    const QString stored = TextToStore(text, true);
    if (text.isEmpty() && EmptyStrIsNull())
        Clear();
    else
        TIBMemoField::SetAsVariant(stored);
}

void TVexIBMemoField::SetAsVariant(const QVariant& value) {
    if (VarIsStr(value))
        SetAsString(value.toString());
    else
        TIBMemoField::SetAsVariant(value);
}

// ---- numbers

TVexFloatField::TVexFloatField(QObject* owner) : TFloatField(owner), TVexFieldExtras(this) {}

TVexIntegerField::TVexIntegerField(QObject* owner) : TIntegerField(owner), TVexFieldExtras(this) {}

bool TVexIntegerField::IsValidChar(QChar c) const {
    return TIntegerField::IsValidChar(c) || c == QLatin1Char(':') || c == QLatin1Char('H') ||
           c == QLatin1Char('h');
}

// Hours and minutes that do not read as numbers go to the base class as typed, which
// reports them.
void TVexIntegerField::SetAsString(const QString& text) {
    if (HasHoursMark(text)) {
        if (const std::optional<qint64> minutes = HoursMinutesText(text)) {
            SetAsLargeInt(*minutes);
            return;
        }
    }
    TIntegerField::SetAsString(text);
}

TVexSmallIntField::TVexSmallIntField(QObject* owner) : TVexIntegerField(owner) {
    SetDataType(ftSmallint);
    SetRange(-32768, 32767);
}

// ---- dates

TVexDateTimeField::TVexDateTimeField(QObject* owner)
    : TDateTimeField(owner), TVexFieldExtras(this) {}

// The clock is read only for a text that may ask for it ("n"): reading the local time costs
// more than the rest of the write.
void TVexDateTimeField::SetAsString(const QString& text) {
    // The usual entry, a few digits, is stored without writing the date out and reading it
    // again.
    if (const std::optional<QDate> day = ShortDateValue(text, WorkingDate())) {
        SetAsDateTime(DateTimeFromQDate(*day));
        return;
    }
    const TDateTime now = text.contains(QLatin1Char('n'), Qt::CaseInsensitive) ? Now() : 0.0;
    TDateTimeField::SetAsString(CompleteDateTimeText(text, WorkingDate(), now));
}

QString TVexDateTimeField::GetText(bool displayText) const {
    const QString text = TDateTimeField::GetText(displayText);
    return IsZeroDateText(text) ? QString() : text;
}

TVexDateField::TVexDateField(QObject* owner) : TVexDateTimeField(owner) {
    SetDataType(ftDate);
}
