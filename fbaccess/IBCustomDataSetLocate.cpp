// TIBCustomDataSet: Locate and Lookup over the record cache, the master link and the
// parameters taken from the master.

#include "base/streams.h"
#include "base/variants.h"
#include "fbaccess/IB.h"
#include "fbaccess/IBCustomDataSet.h"

namespace {
// Searches the cached rows for key values and keeps a detail dataset in step with its master.
// Locate and Lookup both go through FindKeys, which builds a test for one row and gives it to
// ScanRows. ScanRows reads row after row into the fields while the cursor stays put; Locate then
// jumps to the record found, and Lookup takes its result while the row is still in the fields. On
// the master side, the data link's events end in RefreshParams, which closes and reopens the
// dataset, and InternalSetParamsFromCursor copies master fields into the parameters of the same
// name.
const QString kDBKeyName = QStringLiteral("IB_INTERNAL_DBKEY");

// Values that cannot be compared count as different, so one odd row does not end a search.
bool SameValue(const QVariant& a, const QVariant& b) {
    try {
        return VarSameValue(a, b);
    } catch (const EVariantError&) {
        return false;
    }
}
} // namespace

// --- searching ---

bool TIBCustomDataSet::RecordMatches(const std::vector<TField*>& fields, const QVariantList& keys,
                                     TLocateOptions options) const {
    // All fields must match, and the first difference ends the test. The caller must supply at
    // least one key per field, which ExpandKeys is asked for in FindKeys.
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const TField* field = fields[i];
        const QVariant& key = keys[static_cast<int>(i)];
        const QVariant value = field->Value();
        // Null matches null and nothing else; two nulls move on to the next field.
        if (VarIsClear(key) || VarIsClear(value)) {
            if (VarIsClear(key) != VarIsClear(value))
                return false;
            continue;
        }
        if (field->DataType() == ftString) {
            QString text = field->AsString();
            // Only the row's text is raised here, since FindKeys has already put the key in upper
            // case.
            if (options.testFlag(loCaseInsensitive))
                text = text.toUpper();
            const QString wanted = VarToStr(key);
            // With loPartialKey the key must begin the text: "SMI" finds "SMITH", but "SMITH" does
            // not find "SMI". An empty key then matches every text that is not null.
            if (options.testFlag(loPartialKey) ? !text.startsWith(wanted) : text != wanted)
                return false;
            continue;
        }
        // The row's value is turned into the key's type, not the other way round: an integer field
        // holding 5 matches the key "5". A failed conversion is a mismatch.
        QVariant converted = value;
        if (!converted.convert(key.metaType()) || !SameValue(converted, key))
            return false;
    }
    return true;
}

// Walks the rows in order, each read into the fields, until the test holds; gives the
// cached record's index. Never moves the cursor.
bool TIBCustomDataSet::ScanRows(const std::function<bool(int index)>& match, int* found) {
    // Taken before scanning_ is set, because during the scan GetCurrentRow may answer with this
    // saved row instead of counting.
    scanCurrentRow_ = HasActiveRecord() ? GetCurrentRow() : -1;
    const ScratchRecord scratch(this);
    // Ends the scan state on every way out, also when a test raises.
    struct Finish {
        TIBCustomDataSet* ds;
        ~Finish() { ds->scanning_ = false; }
    } finish{this};
    scanning_ = true;
    int row = -1;
    // Records are fetched as the scan reaches them, so a search without a hit reads the whole
    // result into the cache.
    for (int index = 0; cache_.FetchUpTo(index); ++index) {
        if (!RowShows(index, scratch.Buffer()))
            continue;
        // The row counts shown records only, the index counts all. With record 1 hidden, record 2
        // is row 1. RecordIndexOfRow answers from this pair during the scan.
        scanRow_ = ++row;
        scanIndex_ = index;
        TRowScope scope(this, row);
        if (!scope.Valid())
            return false;
        if (match(index)) {
            *found = index;
            return true;
        }
    }
    return false;
}

// Finds the first row whose key fields hold the key values, or, for the key field
// "IB_INTERNAL_DBKEY", whose DB key in hex is the value. onMatch runs while that row is read
// into the fields.
bool TIBCustomDataSet::FindKeys(const QString& keyFields, const QVariant& keyValues,
                                TLocateOptions options, const std::function<void()>& onMatch,
                                int* found) {
    // The test holds references to these lists, so they must live until ScanRows returns.
    std::function<bool(int)> match;
    std::vector<TField*> fields;
    QVariantList keys;
    if (keyFields == kDBKeyName) {
        // Compares with the upper-case hex from DBKeyHexOf and needs no field, as the key sits in
        // the record header.
        match = [&](int index) { return SameValue(keyValues, DBKeyHexOf(cache_.Record(index))); };
    } else {
        fields = GetFieldList(keyFields);
        keys = ExpandKeys(fields.size(), keyValues);
        // Keys are raised once here rather than again for each row.
        for (std::size_t i = 0; i < fields.size(); ++i) {
            QVariant& key = keys[static_cast<int>(i)];
            if (fields[i]->DataType() == ftString && options.testFlag(loCaseInsensitive) &&
                !VarIsClear(key))
                key = VarToStr(key).toUpper();
        }
        match = [&](int) { return RecordMatches(fields, keys, options); };
    }
    return ScanRows(
        [&](int index) {
            if (!match(index))
                return false;
            if (onMatch)
                onMatch();
            return true;
        },
        found);
}

bool TIBCustomDataSet::InternalLocate(const QString& keyFields, const QVariant& keyValues,
                                      TLocateOptions options) {
    int index = -1;
    if (!FindKeys(keyFields, keyValues, options, {}, &index))
        return false;
    // A bookmark is the bytes of a 32-bit record index, as GetBookmarkData writes it; a row number
    // would be wrong when records are hidden.
    const qint32 n = index;
    GotoBookmark(TBookmark(reinterpret_cast<const char*>(&n), sizeof n));
    return true;
}

bool TIBCustomDataSet::Locate(const QString& keyFields, const QVariant& keyValues,
                              TLocateOptions options) {
    // InternalLocate does not make this check itself.
    CheckBrowseMode();
    return InternalLocate(keyFields, keyValues, options);
}

QVariant TIBCustomDataSet::Lookup(const QString& keyFields, const QVariant& keyValues,
                                  const QString& resultFields) {
    CheckActive();
    const std::vector<TField*> results = GetFieldList(resultFields);
    // Stays null when no row matches or no result field is named.
    QVariant found = Null();
    int index = -1;
    // The results are read inside the callback, while the fields still show the row found. No
    // options means exact, case-sensitive keys.
    FindKeys(
        keyFields, keyValues, {},
        [&] {
            if (!results.empty())
                found = LookupResult(results);
        },
        &index);
    return found;
}

// --- master ---

TDataSet* TIBDataLink::DetailDataSet() const {
    return dataSet_;
}

void TIBDataLink::ActiveChanged() {
    if (dataSet_->Active())
        dataSet_->RefreshParams();
}

void TIBDataLink::RecordChanged(TField* field) {
    // A null field stands for the whole record, so a change to a single master field does not
    // reopen the detail.
    if (!field && dataSet_->Active())
        dataSet_->RefreshParams();
}

void TIBDataLink::CheckBrowseMode() {
    if (dataSet_->Active())
        dataSet_->CheckBrowseMode();
}

void TIBCustomDataSet::RefreshParams() {
    WithControlsDisabled([this] {
        TDataSet* master = MasterDataSet();
        // Without an active master, or while it is in dsSetKey, the dataset keeps its rows.
        if (master && master->Active() && master->State() != dsSetKey) {
            Close();
            Open();
        }
    });
}

namespace {
void SetParamFromField(TIBSQLVAR* param, TField* field) {
    // Nulls go first, because the typed readers below would turn them into a zero or an empty
    // text.
    if (field->IsNull()) {
        param->SetIsNull(true);
        return;
    }
    switch (field->DataType()) {
    case ftString:
        return param->SetAsString(field->AsString());
    case ftBoolean:
        return param->SetAsBoolean(field->AsBoolean());
    case ftSmallint:
    case ftWord:
        return param->SetAsShort(static_cast<qint16>(field->AsInteger()));
    case ftInteger:
        return param->SetAsLong(field->AsInteger());
    case ftFloat:
    case ftCurrency:
        return param->SetAsDouble(field->AsFloat());
    case ftBCD:
        return param->SetAsCurrency(field->AsCurrency());
    case ftDate:
        return param->SetAsDate(field->AsDateTime());
    case ftTime:
        return param->SetAsTime(field->AsDateTime());
    case ftDateTime:
        return param->SetAsDateTime(field->AsDateTime());
    case ftBlob:
    case ftMemo: {
        TMemoryStream stream(field->AsBytes());
        return param->LoadFromStream(stream);
    }
    case ftLargeint:
        return param->SetAsInt64(field->AsLargeInt());
    default:
        IBError(ibeNotSupported);
    }
}
} // namespace

void TIBCustomDataSet::InternalSetParamsFromCursor() {
    CheckSelectText();
    TIBSQLDA* params = GetSQLParams();
    TDataSet* master = MasterDataSet();
    if (!master || params->Count() == 0)
        return;
    for (int i = 0; i < params->Count(); ++i) {
        TIBSQLVAR* param = params->Vars(i);
        // A parameter with no master field of its name keeps the value it has.
        if (TField* field = master->FindField(param->Name()))
            SetParamFromField(param, field);
    }
}
