/*
 * Adds the dictionary's field behaviour and a commit policy to the two access-layer datasets by
 * overriding their event hooks. After an open, the hooks protect fields, run the base's processing
 * and then take captions once from the dictionary; each scroll commits and evaluates the
 * protection again for the new row. The flag delayCommit_ links the parts: SetActive raises it for
 * the length of an open or close, and the commits after scroll, insert and delete obey it. Posting
 * follows commitOnPost_ instead, through two helpers meant for the start and the end of a post.
 */
#include "data/vexibdataset/frameworkdataset.h"

#include "base/exception.h"
#include "base/properties.h"
#include "base/stringlist.h"
#include "base/trace.h"
#include "data/vexdbdic.h"
#include "data/vexibdataset/dictionary.h"
#include "data/vexibdataset/fields.h"
#include "fbaccess/IBDataSet.h"
#include "fbaccess/IBDatabase.h"
#include "fbaccess/IBTable.h"

namespace {

void RegisterFrameworkEvents() {
    // The initialiser runs at the first construction only. The function is no template, so both
    // instantiations share that single run.
    static const bool once = [] {
        RegisterEventType<TNotifyEvent>();
        RegisterEventType<TGetGeneradorEvent>();
        return true;
    }();
    (void)once;
}

} // namespace

template <class Base>
TFrameworkDataSet<Base>::TFrameworkDataSet(QObject* owner)
    : Base(owner), rels_(std::make_unique<TRels>()),
      camposProtegidos_(std::make_unique<TStringList>()) {
    RegisterFrameworkEvents();
}

template <class Base> TFrameworkDataSet<Base>::~TFrameworkDataSet() {
    rels_->Clear();
}

template <class Base> void TFrameworkDataSet<Base>::CloseForDestroy(const QString& tracePrefix) {
    // An exception that leaves a destructor ends the program, so the failure goes to the trace.
    try {
        this->Close();
    } catch (const std::exception& e) {
        Trace(tlError, tracePrefix + MessageOf(e));
    }
}

template <class Base> void TFrameworkDataSet<Base>::SetCondicionCampo(const QString& value) {
    condicionCampo_ = value;
    // Calls AfterOpenProcessing directly, so Base::DoAfterOpen runs once more although nothing was
    // reopened.
    if (this->Active())
        AfterOpenProcessing();
}

template <class Base>
void TFrameworkDataSet<Base>::GetFiltroPorDefecto(const QString& fieldName, QString& filter) const {
    const TCampo* e = ReadCampoDic(this, fieldName);
    filter = e ? e->FiltroPorDefecto : QString();
}

template <class Base>
const QMetaObject* TFrameworkDataSet<Base>::GetFieldClass(TFieldType type) const {
    return VexFieldClass(type);
}

template <class Base>
TLineCounterRequest TFrameworkDataSet<Base>::LineCounterRequest(const QString& tableName) const {
    TLineCounterRequest request;
    request.TableName = tableName;
    request.CampoInc = campoInc_;
    request.IncGenerador = incGenerador_;
    request.InsercionManual = insercionManual_;
    request.OrdenadoPorUsuario = ordenadoPorUsuario_;
    for (int i = 0; i < this->PrimaryKeyFields()->Count(); ++i)
        request.Keys << this->PrimaryKeyFields()->Strings(i);
    request.OnGetGenerador = OnGetGenerador;
    return request;
}

template <class Base>
void TFrameworkDataSet<Base>::AssignSettings(const TFrameworkDataSet& source) {
    // The members are written without their setters, so a new condicionCampo_ does not start the
    // after-open processing here. Settings not listed, such as incGenerador_ and OnGetGenerador,
    // keep the target's own value.
    OnSiguiente = source.OnSiguiente;
    OnAnterior = source.OnAnterior;
    OnInicRegistro = source.OnInicRegistro;
    granTabla_ = source.granTabla_;
    insercionManual_ = source.insercionManual_;
    condicionCampo_ = source.condicionCampo_;
    titulo_ = source.titulo_;
    delayCommit_ = source.delayCommit_;
    delayPost_ = source.delayPost_;
    postSoloAlCambiar_ = source.postSoloAlCambiar_;
    claveAuto_ = source.claveAuto_;
    campoInc_ = source.campoInc_;
    recargaDic_ = source.recargaDic_;
    commitOnPost_ = source.commitOnPost_;
}

// --- Opening and closing ---

template <class Base> void TFrameworkDataSet<Base>::SetActive(bool value) {
    // The old value is put back on both ways out, so a dataset that already delayed its commits
    // goes on doing so. A change made to DelayCommit while Base::SetActive runs is overwritten.
    const bool saved = delayCommit_;
    delayCommit_ = true;
    try {
        Base::SetActive(value);
    } catch (...) {
        delayCommit_ = saved;
        throw;
    }
    delayCommit_ = saved;
}

template <class Base> void TFrameworkDataSet<Base>::InternalClose() {
    // The entries hold fields as their objects, so they are dropped before the base closes.
    camposProtegidos_->Clear();
    Base::InternalClose();
}

template <class Base> void TFrameworkDataSet<Base>::DoAfterOpen() {
    AfterOpenProcessing();
}

template <class Base> bool TFrameworkDataSet<Base>::HasCaptionRow() const {
    return !this->Eof();
}

template <class Base> void TFrameworkDataSet<Base>::AfterOpenProcessing() {
    ProtectFields(true);
    Base::DoAfterOpen();
    // Active is asked after Base::DoAfterOpen, since code run there can close the dataset. Without
    // a row the flag stays set, and a later open tries again.
    if (this->DicInterno() && comprobarEtiqueta_ && this->Active() && HasCaptionRow()) {
        // Cleared before the call, so a nested or repeated run does not take the captions twice.
        comprobarEtiqueta_ = false;
        TakeDictionaryCaptions(this);
    }
}

// The leading :: in the body reaches the free function, which the member of the same name would
// otherwise hide.
template <class Base> void TFrameworkDataSet<Base>::ProtectFields(bool skipReadOnly) {
    ::ProtectFields(this, *camposProtegidos_, skipReadOnly);
}

// --- Commits and the after-handlers ---

template <class Base> void TFrameworkDataSet<Base>::CommitUnlessDelayed() {
    CommitRetainingUnlessDelayed(this->Transaction(), delayCommit_);
}

template <class Base> void TFrameworkDataSet<Base>::DoAfterScroll() {
    CommitUnlessDelayed();
    // Unlike the after-open pass, this one includes read-only fields, because the conditions may
    // come out differently on each row.
    ProtectFields(false);
    Base::DoAfterScroll();
}

template <class Base> void TFrameworkDataSet<Base>::DoAfterRefresh() {
    // The refresh runs the after-scroll processing; the AfterRefresh event never fires.
    DoAfterScroll();
}

template <class Base> void TFrameworkDataSet<Base>::DoAfterInsert() {
    CommitUnlessDelayed();
    Base::DoAfterInsert();
}

template <class Base> void TFrameworkDataSet<Base>::DoAfterDelete() {
    CommitUnlessDelayed();
    Base::DoAfterDelete();
}

// --- Posting ---

template <class Base> void TFrameworkDataSet<Base>::DoOnNewRecord() {
    Base::DoOnNewRecord();
    InicRegistro(this, false);
    // The post at once needs ClaveAuto set and PostSoloAlCambiar off; otherwise the record stays
    // in insert state with its initial values.
    if (!claveAuto_ || postSoloAlCambiar_)
        return;
    try {
        this->Post();
    } catch (...) {
        // No half record stays behind the error.
        if (this->State() == dsInsert)
            this->Cancel();
        throw;
    }
}

template <class Base> void TFrameworkDataSet<Base>::TakeCampoCausante() {
    // With no CampoCausante, or no dictionary entry for it, the refresh setting is left as it was.
    if (!campoCausante_.isEmpty()) {
        const TCampo* e = ReadCampoDic(this, campoCausante_);
        if (e && !e->Refrescar)
            this->SetNeedsRefresh(false);
    }
    // Emptied in every case, so the cause counts for one post and does not affect the next.
    campoCausante_.clear();
}

template <class Base> void TFrameworkDataSet<Base>::CommitAfterPost() {
    TIBTransaction* tr = this->Transaction();
    // delayCommit_ plays no part here: with DelayCommit on, a post still commits while
    // commitOnPost_ has its default of true.
    if (commitOnPost_ && tr && tr->InTransaction())
        tr->CommitRetaining();
}

// The member definitions live in this source, so another base class needs its own line here or it
// will not link.
template class TFrameworkDataSet<TIBDataSet>;
template class TFrameworkDataSet<TIBTable>;
