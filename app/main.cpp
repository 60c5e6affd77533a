/*
 * Entry point of the command-line program. A request for help prints the Spanish usage text to
 * standard output and ends with code 0. Otherwise RegisterEinvoiceForms runs first, then VexMain
 * takes over with the arguments and the result of KuzMainClasses, and what it returns is the exit
 * code.
 */
#include "einvoice/kuzmain.h"
#include "einvoice/registereinvoiceforms.h"

#include <cstdio>
#include <cstring>

namespace {

const char kUso[] =
    "Uso: vexorkuz [opciones] [fichero.xml] [fichero.vkx]\n"
    "  -t, -d        escribir la traza desde el arranque, con todos los detalles\n"
    "  -x            arrancado por la actualización del programa\n"
    "  -o            guardar junto a las opciones una copia _patron con todas las claves\n"
    "  -c CLAVE      trabajar con la instalación (empresa) de esa clave\n"
    "  FICHERO.xml   fichero de opciones base, en lugar del vexorkuz.xml por defecto\n"
    "  FICHERO.vkx   como último argumento: fichero de opciones cargado al final\n"
    "  -h, --help    mostrar esta ayuda y salir\n";

// Asked before anything is started, so that asking for help creates no folder or file.
bool PideAyuda(int argc, char** argv) {
    // Starts at 1 because argv[0] is the program's name. The match is exact, so "-help" or "-H"
    // goes on to VexMain.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-h") == 0 || std::strcmp(argv[i], "--help") == 0)
            return true;
    }
    return false;
}

} // namespace

int main(int argc, char** argv) {
    if (PideAyuda(argc, argv)) {
        std::fputs(kUso, stdout);
        return 0;
    }
    RegisterEinvoiceForms();
    return VexMain(argc, argv, KuzMainClasses());
}
