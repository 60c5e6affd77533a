/*
 * Builds the byte blocks that carry connection and transaction options to the Firebird client.
 * BuildDPB and BuildTPB walk the lines in order, cut each at its first "=", lower the name, drop
 * its prefix and look up its code in a name table. The DPB side then picks an encoding by the kind
 * of the code. The TPB side mostly writes the code alone, and adds a table name for the two lock
 * options. Both start with a version byte, share ParamBlockString for text values, and stop with
 * an error at the first name or value they cannot encode.
 */
#include "fbaccess/IBParamBlocks.h"

#include "base/asciicase.h"
#include "base/codepages.h"
#include "base/format.h"
#include "fbaccess/IB.h"

#include <ibase.h>

#include <array>

namespace {

// Code = position + 1, as the client numbers them.
constexpr std::array<const char*, 67> kDPBNames = {
    "cdd_pathname",
    "allocation",
    "journal",
    "page_size",
    "num_buffers",
    "buffer_length",
    "debug",
    "garbage_collect",
    "verify",
    "sweep",
    "enable_journal",
    "disable_journal",
    "dbkey_scope",
    "number_of_users",
    "trace",
    "no_garbage_collect",
    "damaged",
    "license",
    "sys_user_name",
    "encrypt_key",
    "activate_shadow",
    "sweep_interval",
    "delete_shadow",
    "force_write",
    "begin_log",
    "quit_log",
    "no_reserve",
    "user_name",
    "password",
    "password_enc",
    "sys_user_name_enc",
    "interp",
    "online_dump",
    "old_file_size",
    "old_num_files",
    "old_file",
    "old_start_page",
    "old_start_seqno",
    "old_start_file",
    "drop_walfile",
    "old_dump_id",
    "wal_backup_dir",
    "wal_chkptlen",
    "wal_numbufs",
    "wal_bufsize",
    "wal_grp_cmt_wait",
    "lc_messages",
    "lc_ctype",
    "cache_manager",
    "shutdown",
    "online",
    "shutdown_delay",
    "reserved",
    "overwrite",
    "sec_attach",
    "disable_wal",
    "connect_timeout",
    "dummy_packet_interval",
    "gbak_attach",
    "sql_role_name",
    "set_page_buffers",
    "working_directory",
    "sql_dialect",
    "set_db_readonly",
    "set_db_sql_dialect",
    "gfix_attach",
    "gstat_attach",
};

// Code = position + 1 here too: "consistency" is 1 and "no_auto_undo" is 20. Entries must keep
// their places even when BuildTPB refuses them, since removing one would shift each code after it.
constexpr std::array<const char*, 20> kTPBNames = {
    "consistency", "concurrency",    "shared",           "protected",
    "exclusive",   "wait",           "nowait",           "read",
    "write",       "lock_read",      "lock_write",       "verb_time",
    "commit_time", "ignore_limbo",   "read_committed",   "autocommit",
    "rec_version", "no_rec_version", "restart_requests", "no_auto_undo",
};

// How a parameter's value is written after its code: text with its length, one byte, a fixed sweep
// byte, four bytes with the lowest first, or a single zero byte. Unsupported writes nothing and
// raises.
enum class DPBKind { String, Byte, Sweep, Integer32, Switch, Unsupported };

// A name can be in kDPBNames and still end as Unsupported: "page_size" has code 4 but no case
// here, so it raises "not supported" instead of "unknown". To support another parameter, add its
// code to the case whose encoding it needs.
DPBKind KindOfDPB(int code) {
    switch (code) {
    case isc_dpb_license:
    case isc_dpb_sys_user_name:
    case isc_dpb_encrypt_key:
    case isc_dpb_user_name:
    case isc_dpb_password:
    case isc_dpb_password_enc:
    case isc_dpb_lc_messages:
    case isc_dpb_lc_ctype:
    case isc_dpb_sql_role_name:
    case isc_dpb_sql_dialect:
        return DPBKind::String;
    case isc_dpb_num_buffers:
    case isc_dpb_verify:
    case isc_dpb_dbkey_scope:
    case isc_dpb_damaged:
    case isc_dpb_force_write:
    case isc_dpb_no_reserve:
        return DPBKind::Byte;
    case isc_dpb_sweep:
        return DPBKind::Sweep;
    case isc_dpb_sweep_interval:
        return DPBKind::Integer32;
    case isc_dpb_activate_shadow:
    case isc_dpb_delete_shadow:
    case isc_dpb_begin_log:
    case isc_dpb_quit_log:
        return DPBKind::Switch;
    default:
        return DPBKind::Unsupported;
    }
}

// Returns 0 for a name that is not found, which is free to mean that because codes start at 1. The
// comparison is exact, so callers must pass the name in lower case and without its prefix.
template <std::size_t N> int CodeIn(const std::array<const char*, N>& names, const QString& name) {
    for (std::size_t i = 0; i < N; ++i)
        if (name == QLatin1String(names[i]))
            return int(i) + 1;
    return 0;
}

QString WithoutPrefix(const QString& name, QLatin1String prefix) {
    return name.startsWith(prefix) ? name.mid(prefix.size()) : name;
}

// Appends one parameter as code, length, value. With sql_dialect=3 the block gains 63, 1, 3; with
// sweep_interval=20000 (hex 4E20) it gains 22, 4, 20, 4E, 0, 0, the last four in hex.
void AppendDPBValue(QByteArray& dpb, int code, const QString& name, const QString& value,
                    quint16 codePage) {
    switch (KindOfDPB(code)) {
    case DPBKind::String: {
        QByteArray bytes = ParamBlockString(QStringLiteral("DPB"), name, value, codePage);
        // The dialect is typed as a digit but travels as a number: the character "3" becomes the
        // byte 3. The empty check keeps bytes[0] valid when nothing follows the "=".
        if (code == isc_dpb_sql_dialect && !bytes.isEmpty())
            bytes[0] = char(bytes[0] - '0');
        dpb += char(code);
        dpb += char(bytes.size());
        dpb += bytes;
        break;
    }
    case DPBKind::Byte:
        dpb += char(code);
        dpb += char(1);
        // One byte is all this kind has room for, so only the low eight bits of the number travel.
        dpb += char(StrToInt(value) & 0xFF);
        break;
    // The value written on the line is not read here: sweep sends the isc_dpb_records flag
    // whatever the text says.
    case DPBKind::Sweep:
        dpb += char(code);
        dpb += char(1);
        dpb += char(isc_dpb_records);
        break;
    case DPBKind::Integer32: {
        const quint32 number = quint32(StrToInt(value));
        dpb += char(code);
        dpb += char(4);
        for (int shift = 0; shift < 32; shift += 8)
            dpb += char((number >> shift) & 0xFF);
        break;
    }
    case DPBKind::Switch:
        dpb += char(code);
        dpb += char(1);
        dpb += char(0);
        break;
    case DPBKind::Unsupported:
        IBError(ibeDPBConstantNotSupported, {name});
    }
}

} // namespace

int DPBCodeOf(const QString& name) {
    if (name == QLatin1String("role_name"))
        return isc_dpb_sql_role_name;
    return CodeIn(kDPBNames, name);
}

int TPBCodeOf(const QString& name) {
    return CodeIn(kTPBNames, name);
}

QByteArray ParamBlockString(const QString& blockName, const QString& paramName,
                            const QString& value, quint16 codePage) {
    // The limit is checked after encoding because the length byte counts bytes, not characters: in
    // a multi-byte code page 200 characters may take 400 bytes. A character the code page lacks
    // raises here instead of being replaced.
    QByteArray bytes = EncodeText(value, codePage, Unmappable::Raise);
    if (bytes.size() > 255)
        throw EIBClientError(
            ibeNotSupported,
            QStringLiteral("%1 value of %2 is longer than 255 bytes").arg(blockName, paramName));
    return bytes;
}

QByteArray BuildDPB(const QStringList& lines, quint16 codePage) {
    QByteArray dpb(1, char(isc_dpb_version1));
    for (const QString& line : lines) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        const QString written = eq < 0 ? QString() : line.left(eq);
        // A line without "=" has an empty name here and is skipped, so a DPB option needs its "="
        // even when its value is unused, as for begin_log.
        if (written.trimmed().isEmpty())
            continue;
        const QString name = WithoutPrefix(LowerCaseAscii(written), QLatin1String("isc_dpb_"));
        const int code = DPBCodeOf(name);
        // The error shows the name as it was written, with its case and prefix. The name was
        // trimmed only for the blank test, so spaces beside it make it unknown.
        if (code == 0)
            IBError(ibeDPBConstantUnknownEx, {written});
        AppendDPBValue(dpb, code, name, line.mid(eq + 1), codePage);
    }
    return dpb;
}

QByteArray BuildTPB(const QStringList& lines, quint16 codePage) {
    // No lines give an empty block, without even the version byte; a list of blank lines gives the
    // version byte alone.
    if (lines.isEmpty())
        return QByteArray();
    QByteArray tpb(1, char(isc_tpb_version3));
    for (const QString& line : lines) {
        if (line.trimmed().isEmpty())
            continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Unlike a DPB line, a TPB line may be a bare name: "read_committed" is complete without
        // "=".
        const QString written = eq < 0 ? line : line.left(eq);
        const QString value = eq < 0 ? QString() : line.mid(eq + 1);
        const QString name = WithoutPrefix(LowerCaseAscii(written), QLatin1String("isc_tpb_"));
        const int code = TPBCodeOf(name);
        if (code == 0)
            IBError(ibeTPBConstantUnknownEx, {written});
        switch (code) {
        case isc_tpb_lock_read:
        // lock_read=CLIENTES becomes 10, 8 and the eight letters. Bytes keep the order of the
        // lines, so a "shared" or "protected" line meant for this table must come right after it.
        case isc_tpb_lock_write: {
            const QByteArray table = ParamBlockString(QStringLiteral("TPB"), name, value, codePage);
            tpb += char(code);
            tpb += char(table.size());
            tpb += table;
            break;
        }
        case isc_tpb_verb_time:
        case isc_tpb_commit_time:
        case isc_tpb_autocommit:
        case isc_tpb_restart_requests:
        case isc_tpb_no_auto_undo:
            // IBError raises, so control does not run on into the default case.
            IBError(ibeTPBConstantNotSupported, {name});
        default:
            tpb += char(code);
        }
    }
    return tpb;
}
