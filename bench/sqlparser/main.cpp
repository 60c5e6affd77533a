// Prints the time to tokenize and rewrite a 2 KB SELECT, the time the embedded Firebird
// server takes to prepare the same text, and their ratio. The aim is a rewrite that costs
// under a fifth of the prepare.
//
// With --profile each of the three is called a few times only, for a run under
// valgrind --tool=callgrind (instruction counts do not depend on the machine's load):
// the inclusive counts of ProfiledTokenize, ProfiledRewrite and ProfiledPrepare divided
// by their calls are the figures.

#include "firebird.h"

#include "fbaccess/vexsqlparser.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <stdexcept>

namespace {

const char kSchema[] = R"(
create table cliente (id integer not null primary key, codigo varchar(10), nombre varchar(100),
  nif varchar(20), direccion varchar(100), ciudad varchar(50), provincia varchar(50),
  email varchar(100));
create table vendedor (id integer not null primary key, nombre varchar(60));
create table forma_pago (codigo varchar(5) not null primary key, descripcion varchar(60));
create table factura (id integer not null primary key, serie char(1), numero integer,
  fecha date, fecha_vencimiento date, cliente_id integer, vendedor_id integer,
  forma_pago varchar(5), base_imponible numeric(15,2), total_iva numeric(15,2),
  total numeric(15,2), estado char(1), anulada char(1), observaciones blob sub_type text);
create table linea (factura_id integer, articulo varchar(20), cantidad numeric(15,3),
  precio numeric(15,4), descuento numeric(5,2));
create table pago (id integer not null primary key, factura_id integer,
  importe numeric(15,2), anulado char(1));
commit;
)";

// A list query of the kind the framework's windows open, about 2 KB.
const char kSelect[] = R"(/* Facturas pendientes por cliente: listado del panel de cobros */
select f.id, f.serie, f.numero, f.fecha, f.fecha_vencimiento,
       c.codigo as cliente_codigo, c.nombre as cliente_nombre, c.nif,
       c.direccion || ', ' || c.ciudad || ' (' || c.provincia || ')' as direccion_completa,
       f.base_imponible, f.total_iva, f.total,
       (select coalesce(sum(p.importe), 0) from pago p
         where p.factura_id = f.id and p.anulado = 'N') as cobrado,
       f.total - (select coalesce(sum(p.importe), 0) from pago p
         where p.factura_id = f.id and p.anulado = 'N') as pendiente,
       case when f.fecha_vencimiento < current_date then 'VENCIDA'
            when f.fecha_vencimiento < dateadd(7 day to current_date) then 'PROXIMA'
            else 'EN PLAZO' end as situacion,
       extract(year from f.fecha) as ejercicio, extract(month from f.fecha) as mes,
       (select count(*) from linea l where l.factura_id = f.id) as lineas,
       (select max(l.descuento) from linea l where l.factura_id = f.id) as descuento_maximo,
       (select sum(l.cantidad * l.precio) from linea l where l.factura_id = f.id) as bruto,
       iif(f.estado = 'C', 'Confirmada', iif(f.estado = 'E', 'Enviada', 'Borrador')) as estado,
       cast(f.observaciones as varchar(200)) as notas, upper(trim(c.email)) as email,
       v.nombre as vendedor, fp.descripcion as forma_pago_texto,
       datediff(day from f.fecha to coalesce(f.fecha_vencimiento, current_date)) as dias_plazo
from factura f
join cliente c on c.id = f.cliente_id
left join vendedor v on v.id = f.vendedor_id
left join forma_pago fp on fp.codigo = f.forma_pago
where f.anulada = 'N'
  and f.fecha >= ? and f.fecha <= ?   -- rango del informe
  and f.serie in ('A', 'B', 'R')
  and exists (select 1 from linea l where l.factura_id = f.id and l.cantidad <> 0)
  and c.nombre not like '%PRUEBAS%' and c.provincia is distinct from 'EXTRANJERO'
  and f.total > 0 and not exists (select 1 from pago p where p.factura_id = f.id
      and p.anulado = 'N' and p.importe >= f.total)
order by c.nombre, f.fecha desc, f.numero)";

// The rewrite the filtered data source asks for: a user filter and a user sort.
QString Rewrite(const QString& sql) {
    TVexParsedSQL parsed(nullptr, sql);
    parsed.SetPartValue(0, QStringLiteral("USR"), QStringLiteral("c.ciudad = 'MEDELLIN'"), false,
                        nullptr);
    parsed.SetPartValue(1, QStringLiteral("USR"), QStringLiteral("f.total DESC"), true, nullptr);
    return parsed.ModSql();
}

// Kept out of line so that callgrind reports each of them.
[[gnu::noinline]] void ProfiledTokenize(const QString& sql) {
    CreateSQLTokenList()->Tokenize(sql);
}

[[gnu::noinline]] void ProfiledRewrite(const QString& sql) {
    Rewrite(sql);
}

[[gnu::noinline]] void ProfiledPrepare(Statement& stmt, Transaction& tr, const QByteArray& sql) {
    stmt.Prepare(tr, sql);
}

// The best mean time of one call, in microseconds, over a few rounds.
double MicrosecondsPerCall(int rounds, int calls, const std::function<void()>& call) {
    call(); // warm up: patterns compiled, metadata cached
    double best = 1e300;
    for (int r = 0; r < rounds; ++r) {
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < calls; ++i)
            call();
        best = std::min(best, double(timer.nsecsElapsed()) / 1000.0 / calls);
    }
    return best;
}

// Tokenizing must cost the same per character in a long text as in a short one, also for
// text that is not SQL: block comments that are never closed, and line comments on a last
// line that has no line feed.
void PrintLinearity() {
    for (const char* piece : {"/* x ", "-- x "})
        for (const int pieces : {2000, 20000}) {
            const QString text = QString::fromLatin1(piece).repeated(pieces);
            const double us =
                MicrosecondsPerCall(3, 2, [&] { CreateSQLTokenList()->Tokenize(text); });
            std::printf("\"%s\" x %6d: %9.1f us, %6.2f us per KB\n", piece, pieces, us,
                        us * 1024.0 / double(text.size()));
        }
}

void CreateDatabase(const QString& path) {
    QProcess isql;
    isql.setProcessChannelMode(QProcess::MergedChannels);
    isql.start(QStringLiteral("isql-fb"), {QStringLiteral("-q"), QStringLiteral("-b")});
    if (!isql.waitForStarted())
        throw std::runtime_error("isql-fb did not start (package firebird3.0-utils)");
    isql.write("create database '" + path.toUtf8() + "' default character set WIN1252;\n");
    isql.write(kSchema);
    isql.closeWriteChannel();
    if (!isql.waitForFinished(120000) || isql.exitCode() != 0)
        throw std::runtime_error("isql-fb failed: " + isql.readAll().toStdString());
}

int Run(bool profile) {
    QTemporaryDir dir;
    if (!dir.isValid())
        throw std::runtime_error("no temporary folder");
    // The embedded engine keeps its lock and sort files in the run's own folder.
    QDir(dir.path()).mkdir(QStringLiteral("lock"));
    QDir(dir.path()).mkdir(QStringLiteral("tmp"));
    qputenv("FIREBIRD_LOCK", QFile::encodeName(dir.filePath(QStringLiteral("lock"))));
    qputenv("FIREBIRD_TMP", QFile::encodeName(dir.filePath(QStringLiteral("tmp"))));
    qputenv("ISC_USER", "SYSDBA");
    qputenv("ISC_PASSWORD", "masterkey");
    const QString path = dir.filePath(QStringLiteral("bench.fdb"));
    CreateDatabase(path);

    const QString sql = QString::fromUtf8(kSelect);
    const QString rewritten = Rewrite(sql);
    std::printf("statement: %lld characters, rewritten: %lld characters\n",
                static_cast<long long>(sql.size()), static_cast<long long>(rewritten.size()));

    Attachment db(path, QStringLiteral("SYSDBA"));
    Transaction tr(db);
    Statement stmt(db);
    const QByteArray bytes = sql.toUtf8();
    std::printf("columns: %d (own text), %d (rewritten text)\n", stmt.Prepare(tr, bytes),
                stmt.Prepare(tr, rewritten.toUtf8()));

    if (profile) {
        constexpr int kCalls = 10; // after one warm-up call each
        for (int i = 0; i <= kCalls; ++i) {
            ProfiledTokenize(sql);
            ProfiledRewrite(sql);
            ProfiledPrepare(stmt, tr, bytes);
        }
        std::printf("profiled: %d calls each after one warm-up call\n", kCalls);
        return 0;
    }

    const double setup = MicrosecondsPerCall(5, 400, [&] { CreateSQLTokenList(); });
    std::printf("token list set-up:   %9.1f us\n", setup);

    const double tokenize =
        MicrosecondsPerCall(5, 400, [&] { CreateSQLTokenList()->Tokenize(sql); });
    const double rewrite = MicrosecondsPerCall(5, 400, [&] { Rewrite(sql); });
    const double prepare = MicrosecondsPerCall(5, 100, [&] { stmt.Prepare(tr, bytes); });
    std::printf("tokenize:            %9.1f us\n", tokenize);
    std::printf("tokenize + rewrite:  %9.1f us\n", rewrite);
    std::printf("server prepare:      %9.1f us\n", prepare);
    std::printf("rewrite / prepare:   %9.3f (aim: below 0.200)\n", rewrite / prepare);
    PrintLinearity();
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    try {
        return Run(app.arguments().contains(QStringLiteral("--profile")));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
