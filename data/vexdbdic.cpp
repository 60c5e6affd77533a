/*
 * Holds a dictionary of named entries in a collection, with a sorted index from name to entry, and
 * a second, simpler collection of TRel items. Entries report each name change through ReleaseName
 * and ClaimName, which keep the index in step. A dictionary can copy another with Assign or Borrow
 * its entries; a borrower holds a shared pointer to the lender until MakeOwnItems copies them.
 * While entries are cleared or copied in bulk, claimNames_ turns the single index updates off.
 */
#include "data/vexdbdic.h"

#include "base/exception.h"
#include "base/trace.h"

#include <QHash>
#include <QMetaType>
#include <QScopedValueRollback>

#include <algorithm>
#include <utility>

namespace {

[[noreturn]] void RaiseOutOfBounds(const char* getter, int index) {
    throw Exception(QStringLiteral("TDicInterno.%1 index out of bounds (%2)")
                        .arg(QLatin1String(getter))
                        .arg(index));
}

template <class T> T* DescriptorAt(const TObjectList<T>& list, int index, const char* getter) {
    if (index < 0 || index >= list.Count())
        RaiseOutOfBounds(getter, index);
    return list.Items(index);
}

// Makes a new object for each descriptor and keeps null entries, so positions match the source.
// Target and source must be different lists, because the target is emptied first.
template <class T> void CopyDescriptors(TObjectList<T>& target, const TObjectList<T>& source) {
    target.Clear();
    for (int i = 0; i < source.Count(); ++i) {
        const T* item = source.Items(i);
        target.Add(item ? new T(*item) : nullptr);
    }
}

// Both classes can be found by name through the meta-type registry.
void RegisterDictionaryClasses() {
    qRegisterMetaType<TDicInterno*>("TDicInterno*");
    qRegisterMetaType<TRels*>("TRels*");
}
// Runs when the program or library is loaded, so the classes are registered without a call from
// elsewhere.
Q_CONSTRUCTOR_FUNCTION(RegisterDictionaryClasses)

} // namespace

// TCampo

// The members start at their reset values.
TCampo::TCampo(TCollection* collection) : TCollectionItem(collection) {}

TCampo::~TCampo() {
    if (TDicInterno* dictionary = Dictionary(); dictionary && !campo_.isEmpty())
        dictionary->ReleaseName(this, campo_);
}

void TCampo::Reset() {
    // Only the settings base is overwritten by this assignment. The name goes through its setter
    // so that the index lets go of it, while the position is set directly, since SetPosicion would
    // turn -1 into 0.
    static_cast<TCampoSettings&>(*this) = TCampoSettings();
    SetCampo(QString());
    posicion_ = -1;
    valorDefecto_ = QVariant();
}

TDicInterno* TCampo::Dictionary() const {
    return qobject_cast<TDicInterno*>(Collection());
}

void TCampo::SetCampo(const QString& value) {
    if (value == campo_)
        return;
    // The new name is stored first, then the old one is released and the new one claimed. An empty
    // name is never put in the index.
    const QString old = std::exchange(campo_, value);
    TDicInterno* dictionary = Dictionary();
    if (!dictionary)
        return;
    if (!old.isEmpty())
        dictionary->ReleaseName(this, old);
    if (!campo_.isEmpty())
        dictionary->ClaimName(this, campo_);
}

void TCampo::SetPosicion(int value) {
    if (value == posicion_)
        return;
    // Out-of-range values are pulled to the nearest limit: -5 becomes 0 and 1000000 becomes
    // 999999.
    posicion_ = std::clamp(value, 0, 999999);
}

void TCampo::Assign(const TCollectionItem* source) {
    if (!source) {
        Trace(tlTrace, "TCampo.Assign(nil)");
        return;
    }
    const TCampo* campo = qobject_cast<const TCampo*>(source);
    if (!campo || campo == this)
        return;
    static_cast<TCampoSettings&>(*this) = *campo;
    // Goes through the setter so the index of this entry's dictionary follows. If the source is in
    // the same dictionary, the copy takes over the index line for the shared name.
    SetCampo(campo->campo_);
    // A copy keeps "no position" (-1), which the setter would turn into 0.
    posicion_ = campo->posicion_;
    valorDefecto_ = campo->valorDefecto_;
}

// TDicInterno

TDicInterno::TDicInterno(QObject* parent) : TCollection(parent) {
    // Find needs a sorted list, and each name has one line at most even when several entries share
    // it.
    indiceCampos_.SetSorted(true);
    indiceCampos_.SetDuplicates(TDuplicates::dupIgnore);
    Reset();
}

// The entries leave while the index they look back at still exists.
TDicInterno::~TDicInterno() {
    Clear();
}

TCollectionItem* TDicInterno::CreateItem() {
    return new TCampo(this);
}

void TDicInterno::Clear() {
    // Letting go of the lender can destroy it if this was the last holder, which is why Assign and
    // MakeOwnItems keep a pointer of their own while they copy.
    lender_.reset();
    SetItemsBorrowed(false);
    ++namesRevision_;
    indiceCampos_.Clear();
    // The index is gone already: the leaving entries have no line to give up.
    const QScopedValueRollback<bool> claims(claimNames_, false);
    TCollection::Clear();
}

void TDicInterno::Reset() {
    Clear();
    static_cast<TDicInternoSettings&>(*this) = TDicInternoSettings();
    tieneAdvertencias_ = false;
    selectedFields_.Clear();
    selectedTables_.Clear();
    procParams_.Clear();
    // Emptied and not freed, so a pointer handed out by CreateMenusAdicionales stays valid.
    if (menusAdicionales_)
        menusAdicionales_->Clear();
}

TCampo* TDicInterno::GetCampo(int index) const {
    if (index < 0 || index >= Count())
        RaiseOutOfBounds("GetCampo", index);
    return qobject_cast<TCampo*>(Items(index));
}

TCampo* TDicInterno::FindCampo(const QString& name) const {
    // Borrow leaves this dictionary's own index empty, so the entries must be its own before a
    // search by name can succeed.
    TakeOwnItems();
    int index = -1;
    if (!indiceCampos_.Find(name, &index))
        return nullptr;
    return qobject_cast<TCampo*>(indiceCampos_.Objects(index));
}

TCampo* TDicInterno::FindCampo(const QString& name, int hint) const {
    // With every entry named apart, the entry named exactly so is the one the index finds.
    if (hint >= 0 && hint < Count() && indiceCampos_.Count() == Count())
        if (auto* campo = qobject_cast<TCampo*>(Items(hint)); campo && campo->Campo() == name)
            return campo;
    return FindCampo(name);
}

TVexorFieldDesc* TDicInterno::GetSelectedField(int index) const {
    return DescriptorAt(selectedFields_, index, "GetSelectedField");
}

TVexorTableDesc* TDicInterno::GetSelectedTable(int index) const {
    return DescriptorAt(selectedTables_, index, "GetSelectedTable");
}

TVexorFieldDesc* TDicInterno::GetProcParam(int index) const {
    return DescriptorAt(procParams_, index, "GetProcParam");
}

void TDicInterno::CheckAdvertencias() {
    tieneAdvertencias_ = false;
    for (int i = 0; i < Count() && !tieneAdvertencias_; ++i) {
        const TCampo* campo = qobject_cast<const TCampo*>(Items(i));
        tieneAdvertencias_ = campo && !campo->Advertencia.isEmpty();
    }
}

TStringList* TDicInterno::CreateMenusAdicionales() {
    if (!menusAdicionales_)
        menusAdicionales_ = new TStringList(this);
    return menusAdicionales_;
}

void TDicInterno::Assign(const TCollection* source) {
    if (!source) {
        Trace(tlTrace, "TDicInterno.Assign(nil)");
        return;
    }
    if (source == this)
        return;
    // A collection of another class gives only its entries; the settings and descriptor lists here
    // then stay as they are.
    const TDicInterno* dictionary = qobject_cast<const TDicInterno*>(source);
    const std::shared_ptr<const TDicInterno> lender = lender_; // the source may be it
    // A borrowing source's entries are its lender's: those are copied, and its own stay
    // borrowed.
    CopyEntries(dictionary ? &dictionary->Entries() : source);
    if (dictionary)
        AssignFrom(*dictionary);
}

void TDicInterno::Borrow(std::shared_ptr<const TDicInterno> source) {
    Clear();
    if (!source)
        return;
    // Settings and descriptors are copied at once; only the entries are shared. The lender is
    // stored after Clear, which would drop it again. A null source leaves the dictionary without
    // entries.
    AssignFrom(*source);
    lender_ = std::move(source);
    SetItemsBorrowed(true);
}

void TDicInterno::MakeOwnItems() {
    // Taking the lender out first makes a second call do nothing, and the local pointer keeps the
    // lender alive until its entries are copied.
    const std::shared_ptr<const TDicInterno> lender = std::exchange(lender_, nullptr);
    if (lender)
        CopyEntries(lender.get());
}

void TDicInterno::CopyEntries(const TCollection* source) {
    const TDicInterno* dictionary = qobject_cast<const TDicInterno*>(source);
    // When every entry has a name of its own, the source's index is the one the entries'
    // claims would build: it is copied instead of being built name by name.
    const bool copyIndex = dictionary && dictionary->indiceCampos_.Count() == dictionary->Count();
    {
        // The guard puts the old value back even if the copying raises. For entries "A", "B" and
        // an unnamed one the index has 2 lines for 3 entries, so claims stay on and build it.
        const QScopedValueRollback<bool> claims(claimNames_, !copyIndex);
        TCollection::Assign(source);
    }
    if (copyIndex)
        CopyIndex(*dictionary);
}

// The source's index with the source's entries replaced by ours, entry for entry.
void TDicInterno::CopyIndex(const TDicInterno& source) {
    ++namesRevision_;
    // Relies on the copy having the same entries in the same order: if a line points to the
    // source's entry 7, it will point to our entry 7.
    QHash<const QObject*, QObject*> ours;
    ours.reserve(Count());
    for (int i = 0; i < Count(); ++i)
        ours.insert(source.Items(i), Items(i));
    indiceCampos_.Clear();
    indiceCampos_.AddStrings(source.indiceCampos_);
    for (int i = 0; i < indiceCampos_.Count(); ++i)
        indiceCampos_.SetObjects(i, ours.value(indiceCampos_.Objects(i)));
}

void TDicInterno::AssignFrom(const TDicInterno& source) {
    // Entries and index are not touched here, which lets Borrow use it as well as Assign.
    static_cast<TDicInternoSettings&>(*this) = source;
    tieneAdvertencias_ = source.tieneAdvertencias_;
    CopyDescriptors(selectedFields_, source.selectedFields_);
    CopyDescriptors(procParams_, source.procParams_);
    CopyDescriptors(selectedTables_, source.selectedTables_);
    if (source.menusAdicionales_)
        CreateMenusAdicionales()->Assign(*source.menusAdicionales_);
    else if (menusAdicionales_)
        menusAdicionales_->Clear();
}

void TDicInterno::ReleaseName(const TCampo* entry, const QString& name) {
    ++namesRevision_;
    if (!claimNames_)
        return;
    int index = -1;
    // Only the entry the index points to may give up the line. If A and B are both named "X" and B
    // claimed it last, renaming A changes nothing, while renaming B hands the line to A.
    if (!indiceCampos_.Find(name, &index) || indiceCampos_.Objects(index) != entry)
        return;
    if (TCampo* other = OtherEntryNamed(entry, name))
        indiceCampos_.SetObjects(index, other);
    else
        indiceCampos_.Delete(index);
}

void TDicInterno::ClaimName(TCampo* entry, const QString& name) {
    ++namesRevision_;
    if (!claimNames_)
        return;
    int index = -1;
    // The latest claim wins: an existing line is turned over to this entry, and the earlier one
    // can be found again by name only when this one releases it.
    if (indiceCampos_.Find(name, &index))
        indiceCampos_.SetObjects(index, entry);
    else
        indiceCampos_.AddObject(name, entry);
}

// The last such entry in collection order.
TCampo* TDicInterno::OtherEntryNamed(const TCampo* entry, const QString& name) const {
    for (int i = Count() - 1; i >= 0; --i) {
        TCampo* campo = qobject_cast<TCampo*>(Items(i));
        // Uses the index's own comparison, so names count as equal here exactly when Find would
        // treat them as one.
        if (campo && campo != entry && indiceCampos_.DoCompareText(campo->Campo(), name) == 0)
            return campo;
    }
    return nullptr;
}

// TRel

TRel::TRel(TCollection* collection) : TCollectionItem(collection) {}

void TRel::Assign(const TCollectionItem* source) {
    if (!source) {
        Trace(tlTrace, "TRel.Assign(nil)");
        return;
    }
    const TRel* rel = qobject_cast<const TRel*>(source);
    if (!rel)
        return;
    // Lives until the function returns, so the whole copy falls inside one update of the
    // collection.
    TCollectionUpdate update(Collection());
    static_cast<TRelSettings&>(*this) = *rel;
}

// TRels

TRels::TRels(QObject* parent) : TCollection(parent) {}

TCollectionItem* TRels::CreateItem() {
    return new TRel(this);
}

TRel* TRels::GetItem(int index) const {
    return qobject_cast<TRel*>(Items(index));
}

void TRels::SetItem(int index, const TRel* value) {
    // Copies the values into the existing item, so pointers to it stay valid and the argument
    // remains the caller's. A null value is traced and changes nothing.
    Items(index)->Assign(value);
}

void TRels::Assign(const TCollection* source) {
    // A null source leaves the present items in place.
    if (!source) {
        Trace(tlTrace, "TRels.Assign(nil)");
        return;
    }
    TCollection::Assign(source);
}
