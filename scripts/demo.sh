#!/usr/bin/env bash
# Builds the program alone (--no-build skips it) and starts it on a demo
# company. The demo folder ($VEX_DEMO_DIR, default build/demo) is prepared when missing:
#   firebird/   a Firebird root of its own, so the embedded engine opens the database in
#               the program's process (firebird.conf, the character sets, the plugins,
#               lock and temporary folders);
#   DEMO.FDB    a WIN1252 database made by isql-fb from the db/ scripts the demo uses;
#   vexorkuz.xml  the base options file naming it as the installation DEMO;
#   config/     the program's user configuration ($XDG_CONFIG_HOME).
# The database is made again when one of its scripts is newer than it.
# The provider's stand-in (tools/fakeprovider) is started on the loopback address with the
# demo access row's credentials, its address (the first line it prints; the port changes each
# run) written into that row (URL_BASE) at every start, and stopped by its process id when
# the program (run as a child) ends or the script exits; its log is fakeprovider.log in the
# demo folder.
# --check starts the program offscreen with its trace on a configuration of its own, waits
# until the company database is open, ends it as the desktop does at logout (SIGTERM) and
# fails unless it ends cleanly, DEMO's URL_BASE holds this run's address and the fake has
# ended. Other arguments are passed on to the program.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VEX_BUILD_DIR:-$root/build}
demo=${VEX_DEMO_DIR:-$build/demo}
scripts=(framework.sql einvoice.sql demo.sql)

args=()
build_first=1
check=0
for arg in "$@"; do
    case "$arg" in
    --no-build) build_first=0 ;;
    --check) check=1 ;;
    *) args+=("$arg") ;;
    esac
done
if ((build_first)); then
    "$root/scripts/setup.sh"
    "$root/scripts/build.sh" vexorkuz fakeprovider
fi

# The installed Firebird root: where the character sets and the embedded engine are.
system_root() {
    local candidate
    for candidate in "${FIREBIRD:-}" /usr/lib/*/firebird/3.0 /usr/lib/firebird/3.0 /opt/firebird; do
        if [[ -n "$candidate" && -f "$candidate/intl/libfbintl.so" &&
              -f "$candidate/plugins/libEngine12.so" ]]; then
            echo "$candidate"
            return
        fi
    done
    echo "Firebird's embedded engine is not installed (firebird3.0-server-core)" >&2
    exit 1
}

prepare_firebird() {
    local fb=$1 system
    system=$(system_root)
    mkdir -p "$fb/lock" "$fb/tmp" "$fb/intl"
    printf 'Providers = Engine12, Remote\nServerMode = SuperClassic\n' >"$fb/firebird.conf"
    # A copy: the engine refuses a character set module reached through a link out of its root.
    cp "$system/intl/libfbintl.so" "$system/intl/fbintl.conf" "$fb/intl/"
    ln -sfn "$system/plugins" "$fb/plugins"
    [[ -e "$system/firebird.msg" ]] && ln -sfn "$system/firebird.msg" "$fb/firebird.msg"
    return 0
}

isql_program() {
    command -v isql-fb || { [[ -x "$(system_root)/bin/isql" ]] && echo "$(system_root)/bin/isql"; } ||
        { echo "isql-fb is not installed (firebird3.0-utils)" >&2; exit 1; }
}

sql_quoted() { printf "'%s'" "${1//\'/\'\'}"; }

# Made under another name first, so that a failed run leaves no half-made database.
create_database() {
    local db=$1 building=$1.building statements script
    rm -f "$building"
    statements="CREATE DATABASE $(sql_quoted "$building") USER 'SYSDBA' PASSWORD 'masterkey'"
    statements+=" PAGE_SIZE 8192 DEFAULT CHARACTER SET WIN1252;"$'\n'
    for script in "${scripts[@]}"; do
        statements+="INPUT $(sql_quoted "$root/db/$script");"$'\n'
    done
    statements+="COMMIT;"$'\n'
    if ! "$(isql_program)" -b -q -ch UTF8 <<<"$statements"; then
        rm -f "$building"
        echo "Cannot create the demo database $db" >&2
        exit 1
    fi
    mv "$building" "$db"
}

xml_escaped() {
    local text=${1//&/&amp;}
    text=${text//</&lt;}
    printf '%s' "${text//\"/&quot;}"
}

base_options() {
    local db
    db=$(xml_escaped "$1")
    cat <<XML
<?xml version="1.0" encoding="UTF-8"?>
<CONFIG>
  <INSTALACION Instalaciones="DEMO|$db|Cañas y Tapas de Málaga, S.L."/>
  <BASE_DE_DATOS Usuario="SYSDBA" Contrasena="masterkey" CodDatosAcceso="DEMO"/>
</CONFIG>
XML
}

# Written whenever its content is not the wanted one, so an older demo folder catches up.
write_options() {
    local file=$1 wanted
    wanted=$(base_options "$2")
    [[ -f "$file" && "$(cat "$file")" == "$wanted" ]] && return 0
    (umask 077 && printf '%s\n' "$wanted" >"$file")
    chmod 600 "$file"
}

mkdir -p "$demo"
demo=$(cd "$demo" && pwd)
export FIREBIRD=$demo/firebird FIREBIRD_LOCK=$demo/firebird/lock FIREBIRD_TMP=$demo/firebird/tmp
export ISC_USER=SYSDBA ISC_PASSWORD=masterkey
[[ -f "$FIREBIRD/firebird.conf" ]] || prepare_firebird "$FIREBIRD"
# True when the database is missing or one of its scripts changed since it was made.
database_stale() {
    local db=$1 script
    [[ -f "$db" ]] || return 0
    for script in "${scripts[@]}"; do
        [[ "$root/db/$script" -nt "$db" ]] && return 0
    done
    return 1
}

if database_stale "$demo/DEMO.FDB"; then
    rm -f "$demo/DEMO.FDB"
    create_database "$demo/DEMO.FDB"
fi
write_options "$demo/vexorkuz.xml" "$demo/DEMO.FDB"

program=$build/app/vexorkuz
[[ -x "$program" ]] || { echo "The program is not built: $program" >&2; exit 1; }
provider=$build/tools/fakeprovider/fakeprovider
[[ -x "$provider" ]] || { echo "The fake provider is not built: $provider" >&2; exit 1; }

provider_pid=""
provider_url=""
stop_provider() {
    [[ -n "$provider_pid" ]] || return 0
    kill -TERM "$provider_pid" 2>/dev/null || true
    wait "$provider_pid" 2>/dev/null || true
    provider_pid=""
}
# A signal ends the script through exit, so the fake is stopped then too.
trap 'exit 130' INT
trap 'exit 143' TERM

# Starts the provider, waits for the first line of its output (its base URL) and writes
# that address into the demo's access row.
start_provider() {
    local out=$demo/fakeprovider.out url="" waited=0
    rm -f "$out"
    "$provider" --key demo-clave-emision --user demo --password demo-clave \
        --tenant demo-tenant >"$out" 2>"$demo/fakeprovider.log" &
    provider_pid=$!
    trap stop_provider EXIT
    while ((waited < 100)); do
        url=$(head -n 1 "$out" 2>/dev/null || true)
        [[ "$url" == http://127.0.0.1:* ]] && break
        kill -0 "$provider_pid" 2>/dev/null || break
        sleep 0.1
        waited=$((waited + 1))
    done
    if [[ "$url" != http://127.0.0.1:* ]]; then
        echo "The fake provider did not start (log: $demo/fakeprovider.log)" >&2
        exit 1
    fi
    "$(isql_program)" -b -q -ch UTF8 "$demo/DEMO.FDB" <<SQL >/dev/null
UPDATE KUZ_DATOS_ACCESO SET URL_BASE = $(sql_quoted "$url") WHERE CODIGO = 'DEMO';
COMMIT;
SQL
    provider_url=$url
    echo "Fake provider at $url"
}

# The DEMO row must hold the address of the fake started by this run.
check_url_base() {
    local stored
    stored=$("$(isql_program)" -b -q -ch UTF8 "$demo/DEMO.FDB" <<SQL | awk '$1 == "URL_BASE" { print $2 }'
SET LIST ON;
SELECT URL_BASE FROM KUZ_DATOS_ACCESO WHERE CODIGO = 'DEMO';
SQL
)
    if [[ "$stored" != "$provider_url" ]]; then
        echo "DEMO's URL_BASE is '$stored', not this run's fake provider $provider_url" >&2
        return 1
    fi
}

# Stops the fake and fails when its process is still there.
check_provider_stopped() {
    local pid=$provider_pid
    stop_provider
    if [[ -n "$pid" ]] && kill -0 "$pid" 2>/dev/null; then
        echo "The fake provider ($pid) is still running after the program ended" >&2
        return 1
    fi
    echo "The fake provider has ended."
}
start_provider
# Starts the program offscreen, waits for the company database to be open, sends SIGTERM
# and expects a clean end.
check_program() {
    local config=$demo/check-config pid log="" waited=0 rc=0
    rm -rf "$config"
    mkdir -p "$config"
    XDG_CONFIG_HOME=$config QT_QPA_PLATFORM=offscreen \
        "$program" "$demo/vexorkuz.xml" -c DEMO -t "${args[@]}" &
    pid=$!
    while ((waited < 1200)); do
        log=$(find "$config" -name '*.log' -print -quit 2>/dev/null || true)
        if [[ -n "$log" ]] && grep -q '\.\.\.TDM\.DataModulCreate(' "$log"; then break; fi
        if ! kill -0 "$pid" 2>/dev/null; then break; fi
        sleep 0.1
        waited=$((waited + 1))
    done
    if [[ -z "$log" ]] || ! grep -q '\.\.\.TDM\.DataModulCreate(' "$log"; then
        kill -KILL "$pid" 2>/dev/null || true
        wait "$pid" || true
        echo "The program did not open the demo company${log:+ (trace: $log)}" >&2
        return 1
    fi
    kill -TERM "$pid"
    wait "$pid" || rc=$?
    if ((rc != 0)); then
        echo "The program ended with $rc after SIGTERM (trace: $log)" >&2
        return 1
    fi
    echo "The program opened the demo company and ended cleanly."
}

if ((check)); then
    check_program
    check_url_base
    check_provider_stopped
    exit
fi
rc=0
XDG_CONFIG_HOME=$demo/config "$program" "$demo/vexorkuz.xml" -c DEMO "${args[@]}" || rc=$?
exit "$rc"
