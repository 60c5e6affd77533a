#include "shell/unitprotocolizar.h"

#include "shell/unitinitappbase/initappbase.h"

namespace {

TProtocolizarProc& Proc() {
    static TProtocolizarProc proc = ProtocolizarFormulario;
    return proc;
}

} // namespace

void ProtocolizarFormulario(TDM*, QObject*) {}

bool ProtocolarComponentes() {
    return InitApp && InitApp->PrgOpt() && InitApp->PrgOpt()->Debug &&
           InitApp->PrgOpt()->Debug->ProtocolarComponentes;
}

TProtocolizarProc SetProtocolizarProc(TProtocolizarProc proc) {
    TProtocolizarProc old = Proc();
    Proc() = proc ? std::move(proc) : TProtocolizarProc(ProtocolizarFormulario);
    return old;
}

void ProtocolizarSiActivo(TDM* Module, QObject* Window) {
    if (ProtocolarComponentes())
        Proc()(Module, Window);
}
