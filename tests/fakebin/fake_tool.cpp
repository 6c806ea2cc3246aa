// Plays the Windows console tools "sfc", "DISM", "chkdsk", "netstat", "ipconfig", "nslookup" and "netsh"
// (and a plain "fake_console") for the tests, printing the bytes the real tools print when their output
// is redirected: UTF-16LE from the file checker, progress lines ended by a bare CR, Spanish text in the
// OEM code page 850, CR LF line ends. The program picks its part from the name it was started under.
// Environment (TOOL is the upper-case name: SFC, DISM, CHKDSK, IPCONFIG, NSLOOKUP, NETSH, FAKE_CONSOLE):
//   FAKEBIN_<TOOL>_SCRIPT    which recording to print (see the play_* functions; DISM "silent" prints
//                            nothing, "ok-es" is a Spanish success)
//   FAKEBIN_<TOOL>_EXIT      exit code (default 0)
//   FAKEBIN_<TOOL>_SLEEP_MS  pause after the first line, long enough to cancel the run
//   FAKEBIN_SFC_BOM          "1": the file checker's UTF-16LE output starts with a byte-order mark
//   FAKEBIN_SFC_SCRIPT       besides the recordings, floods for the runner's limits: "long-lines" (two
//                            lines of FAKEBIN_SFC_LINE_BYTES characters, default 1 MiB), "no-break" (text
//                            without a line end for FAKEBIN_SFC_FLOOD_MS, default 3000, or, when
//                            FAKEBIN_SFC_FLOOD_BYTES is set, until that many characters), "many-lines"
//                            (FAKEBIN_SFC_LINES short lines, default 1,000,000, with the "repaired"
//                            sentence in the middle only); each ends with its own closing line
//   FAKEBIN_IGNORE_TERM      "1": ignore SIGTERM, so only a kill ends the pause
//   FAKEBIN_LOG              a file to which each run appends its arguments, the answers it read, ...
//   FAKEBIN_OUTPUT_HEX       fake_console: the bytes to print, in hexadecimal
//   FAKEBIN_READ_STDIN       fake_console, "1": read standard input to its end first and log it in hex
//   FAKEBIN_ERROR_HEX        fake_console: bytes to print on standard error (after the output)
//   FAKEBIN_FLOOD_BYTES      fake_console: first this many bytes "e" on standard error, then as many "o" on
//                            standard output, so a reader that drains only one pipe stalls the child
//   FAKEBIN_IPCONFIG_SCRIPT  "en" (default) or "es": the language of "/all" (and of "/flushdns")
//   FAKEBIN_IPCONFIG_STATE   a file: "/release" writes it, "/renew" removes it; while it exists "/all"
//                            shows the released lease
//   FAKEBIN_IPCONFIG_EXIT_<ARGUMENT>  exit code of one argument (FLUSHDNS, RELEASE, RENEW, ALL)
//   FAKEBIN_IPCONFIG_REMOVE_AFTER_FLUSH  a file removed after "/flushdns" (a tool that vanishes mid-run)
//   FAKEBIN_NSLOOKUP_SCRIPT  "fail": every lookup fails on standard error (exit 1 unless
//                            FAKEBIN_NSLOOKUP_EXIT says otherwise); otherwise every name but
//                            "fail.example" is answered
//   FAKEBIN_NETSH_SCRIPT     "en" (default), "es" or "quiet" (no restart asked for)
#include <algorithm>
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "fake_common.h"
#include "support/utf16_bytes.h"

namespace {

using namespace fakebin;

std::string tool_name;

std::string tool_env(const std::string& suffix, const std::string& fallback = {}) {
    std::string key;
    for (const char c : tool_name) {
        key += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return env("FAKEBIN_" + key + "_" + suffix, fallback);
}

void emit(const std::string& bytes) {
    fakebin::emit(stdout, bytes);
}

// The file checker writes UTF-16LE (without a byte-order mark unless FAKEBIN_<TOOL>_BOM is "1", and only
// before the first text); the recordings are UTF-8 here.
void emit_utf16(const std::string& utf8) {
    static bool bom_written = false;
    std::string bytes;
    if (!bom_written && tool_env("BOM") == "1") {
        bytes += "\xFF\xFE";
    }
    bom_written = true;
    emit(bytes + tarvenix::test::utf16_bytes(utf8));
}

// Spanish text in code page 850 (only the letters the recordings use).
void emit_cp850(const std::string& utf8) {
    static const std::vector<std::pair<std::string, char>> table = {
        {"á", '\xA0'}, {"é", '\x82'}, {"í", '\xA1'}, {"ó", '\xA2'}, {"ú", '\xA3'},
        {"ñ", '\xA4'}, {"¿", '\xA8'}, {"Á", '\xB5'}, {"Í", '\xD6'}, {"É", '\x90'},
    };
    std::string out;
    for (std::size_t i = 0; i < utf8.size();) {
        bool mapped = false;
        for (const auto& [text, byte] : table) {
            if (utf8.compare(i, text.size(), text) == 0) {
                out += byte;
                i += text.size();
                mapped = true;
                break;
            }
        }
        if (!mapped) {
            out += utf8[i++];
        }
    }
    emit(out);
}

void pause_if_asked() {
    pause_for(tool_env("SLEEP_MS"));
}

// Reads one answer line the way the tools do; true when it starts with `yes`.
bool read_answer(char yes) {
    std::string line;
    int c;
    bool got_any = false;
    while ((c = std::fgetc(stdin)) != EOF) {
        got_any = true;
        if (c == '\n') {
            break;
        }
        if (c != '\r') {
            line += static_cast<char>(c);
        }
    }
    log_line(got_any ? "answer [" + line + "]" : "answer <eof>");
    emit("\r\n");
    return !line.empty() && std::toupper(static_cast<unsigned char>(line[0])) == yes;
}

int exit_code() {
    return std::atoi(tool_env("EXIT", "0").c_str());
}

// Output no console tool prints, for the limits of the runner and the console; UTF-16LE like the
// checker's own. Written in large blocks, so the reader, not the writer, sets the pace.
int play_sfc_flood(const std::string& script) {
    constexpr std::size_t BLOCK = 64 * 1024;
    emit_utf16("\r\nBeginning system scan.  This process will take some time.\r\n\r\n");
    if (script == "long-lines") {
        const std::size_t size = std::stoul(tool_env("LINE_BYTES", "1048576"));
        for (const char letter : {'A', 'B'}) {
            for (std::size_t written = 0; written < size; written += BLOCK) {
                emit_utf16(std::string(std::min(BLOCK, size - written), letter));
            }
            emit_utf16("\r\n");
        }
        emit_utf16("Windows Resource Protection did not find any integrity violations.\r\n");
    } else if (script == "no-break") {
        const auto until = std::chrono::steady_clock::now() +
                           std::chrono::milliseconds(std::stol(tool_env("FLOOD_MS", "3000")));
        const std::string bytes = tool_env("FLOOD_BYTES", "");
        const unsigned long long size = bytes.empty() ? 0 : std::stoull(bytes);
        std::string block;
        while (block.size() < BLOCK) {
            block += "scanning without end ";
        }
        for (unsigned long long written = 0;
             size > 0 ? written < size : std::chrono::steady_clock::now() < until; written += block.size()) {
            emit_utf16(block);
        }
        emit_utf16("\r\nWindows Resource Protection did not find any integrity violations.\r\n");
    } else {
        const long lines = std::stol(tool_env("LINES", "1000000"));
        std::string block;
        for (long line = 1; line <= lines; ++line) {
            block += "Verification record " + std::to_string(line) + " checked.\r\n";
            if (line == lines / 2) {
                block +=
                    "Windows Resource Protection found corrupt files and successfully repaired them.\r\n";
            }
            if (block.size() >= BLOCK) {
                emit_utf16(block);
                block.clear();
            }
        }
        emit_utf16(block + "Verification 100% complete.\r\n");
    }
    return exit_code();
}

// The file checker's recordings: "clean", "repaired" and "unresolved", and the same on a Spanish Windows
// ("clean-es", "repaired-es", "unresolved-es").
int play_sfc() {
    const std::string script = tool_env("SCRIPT", "clean");
    if (script == "long-lines" || script == "no-break" || script == "many-lines") {
        return play_sfc_flood(script);
    }
    const bool spanish = script.size() > 3 && script.compare(script.size() - 3, 3, "-es") == 0;
    const std::string result = spanish ? script.substr(0, script.size() - 3) : script;
    if (spanish) {
        emit_utf16("\r\nIniciando examen del sistema. Este proceso tardará algún tiempo.\r\n\r\n");
        pause_if_asked();
        emit_utf16("Iniciando la fase de comprobación del examen del sistema.\r\n");
        for (const char* step : {"1", "45"}) {
            emit_utf16(std::string("Comprobación ") + step + "% completada.\r");
        }
        emit_utf16("Comprobación 100% completada.\r\n\r\n");
        if (result == "repaired") {
            emit_utf16(
                "Protección de recursos de Windows encontró archivos dañados y los reparó "
                "correctamente.\r\n");
        } else if (result == "unresolved") {
            emit_utf16(
                "Protección de recursos de Windows encontró archivos dañados, pero no pudo corregir algunos "
                "de ellos.\r\n");
        } else {
            emit_utf16("Protección de recursos de Windows no encontró ninguna infracción de integridad.\r\n");
        }
        return exit_code();
    }
    emit_utf16("\r\nBeginning system scan.  This process will take some time.\r\n\r\n");
    pause_if_asked();
    emit_utf16("Beginning verification phase of system scan.\r\n");
    for (const char* step : {"1", "12", "45", "78"}) {
        emit_utf16(std::string("Verification ") + step + "% complete.\r");
    }
    emit_utf16("Verification 100% complete.\r\n\r\n");
    if (result == "repaired") {
        emit_utf16(
            "Windows Resource Protection found corrupt files and successfully repaired them.\r\n"
            "For online repairs, details are included in the CBS log file located at\r\n"
            "windir\\Logs\\CBS\\CBS.log. For example C:\\Windows\\Logs\\CBS\\CBS.log.\r\n");
    } else if (result == "unresolved") {
        emit_utf16(
            "Windows Resource Protection found corrupt files but was unable to fix some of them.\r\n"
            "For online repairs, details are included in the CBS log file located at\r\n"
            "windir\\Logs\\CBS\\CBS.log.\r\n");
    } else {
        emit_utf16("Windows Resource Protection did not find any integrity violations.\r\n");
    }
    return exit_code();
}

int play_dism() {
    const std::string script = tool_env("SCRIPT", "ok");
    if (script == "silent") {
        pause_if_asked();
        return exit_code();
    }
    emit("\r\nDeployment Image Servicing and Management tool\r\nVersion: 10.0.19041.3636\r\n\r\n");
    pause_if_asked();
    if (script == "error87") {
        emit(
            "\r\nError: 87\r\n\r\nThe restorehealth option is unknown.\r\n"
            "For more information, refer to the help by running DISM.exe /?.\r\n\r\n"
            "The DISM log file can be found at C:\\Windows\\Logs\\DISM\\dism.log\r\n");
        return exit_code();
    }
    if (script == "ok-es") {
        emit_cp850("Versión de imagen: 10.0.19045.4291\r\n\r\n");
        emit("[==========================100.0%==========================] \r\n");
        emit_cp850(
            "La operación de restauración finalizó correctamente.\r\n"
            "La operación se completó correctamente.\r\n");
        return exit_code();
    }
    emit("Image Version: 10.0.19045.4291\r\n\r\n");
    emit("[                           0.0%                           ] \r");
    emit("[===========                20.0%                          ] \r");
    emit("[==========================100.0%==========================] \r\n");
    emit("The restore operation completed successfully.\r\nThe operation completed successfully.\r\n");
    return exit_code();
}

void chkdsk_schedule_prompt_en() {
    emit(
        "Cannot lock current drive.\r\n\r\n"
        "Chkdsk cannot run because the volume is in use by another\r\n"
        "process.  Would you like to schedule this volume to be\r\n"
        "checked the next time the system restarts? (Y/N) ");
    if (read_answer('Y')) {
        emit("\r\nThis volume will be checked the next time the system restarts.\r\n");
        log_line("scheduled");
    }
}

void chkdsk_schedule_prompt_es() {
    emit_cp850(
        "No se puede bloquear la unidad actual.\r\n\r\n"
        "Chkdsk no se puede ejecutar porque otro proceso ya está\r\n"
        "usando el volumen.  ¿Desea que se prepare este volumen para que\r\n"
        "se compruebe la próxima vez que se reinicie el sistema? (S/N) ");
    if (read_answer('S')) {
        emit_cp850("\r\nEste volumen se comprobará la próxima vez que se reinicie el sistema.\r\n");
        log_line("scheduled");
    }
}

void chkdsk_stages_en(const std::string& ending) {
    emit("Volume label is Data.\r\n\r\nStage 1: Examining basic file system structure ...\r\n");
    emit("  Progress: 0 of 4096 done; Stage:  0%; Total:  0%; ETA:   0:00:05    \r");
    emit("  Progress: 2048 of 4096 done; Stage: 50%; Total: 25%; ETA:   0:00:03 .  \r");
    emit("  4096 file records processed.                                         \r\n");
    emit("File verification completed.\r\n\r\n" + ending);
}

int play_chkdsk(const std::vector<std::string>& arguments) {
    bool repair = false;
    for (const auto& argument : arguments) {
        repair = repair || argument == "/F" || argument == "/f";
    }
    const std::string script = tool_env("SCRIPT", repair ? "fixed-en" : "scan-en");
    if (script.size() > 3 && script.compare(script.size() - 3, 3, "-es") == 0) {
        emit_cp850("El tipo del sistema de archivos es NTFS.\r\n");
    } else {
        emit("The type of the file system is NTFS.\r\n");
    }
    pause_if_asked();
    if (script == "scan-en") {
        chkdsk_stages_en(
            "Windows has scanned the file system and found no problems.\r\n"
            "No further action is required.\r\n");
    } else if (script == "fixed-en") {
        chkdsk_stages_en(
            "Windows has made corrections to the file system.\r\nNo further action is required.\r\n");
    } else if (script == "scan-es") {
        emit_cp850(
            "La etiqueta del volumen es Datos.\r\n\r\n"
            "Fase 1: examinando la estructura básica del sistema de archivos...\r\n"
            "  Progreso: 2048 de 4096 hechos; Fase: 50%; Total: 25%; Tiempo restante: 0:00:03 \r"
            "Windows examinó el sistema de archivos y no encontró problemas.\r\n"
            "No se requieren más acciones.\r\n");
    } else if (script == "in-use-en") {
        chkdsk_schedule_prompt_en();
    } else if (script == "in-use-es") {
        chkdsk_schedule_prompt_es();
    } else if (script == "dismount-en") {
        emit(
            "\r\nChkdsk cannot run because the volume is in use by another\r\n"
            "process.  Chkdsk may run if this volume is dismounted first.\r\n"
            "ALL OPENED HANDLES TO THIS VOLUME WOULD THEN BE INVALID.\r\n"
            "Would you like to force a dismount on this volume? (Y/N) ");
        if (read_answer('Y')) {
            log_line("dismounted");
            emit("Volume dismounted.  All opened handles to this volume are now invalid.\r\n");
            chkdsk_stages_en("Windows has made corrections to the file system.\r\n");
        } else {
            chkdsk_schedule_prompt_en();
        }
    } else if (script == "dismount-es") {
        emit_cp850(
            "\r\nChkdsk no se puede ejecutar porque otro proceso ya está\r\n"
            "usando el volumen.  Chkdsk podría ejecutarse si primero se\r\n"
            "desmonta este volumen.\r\n"
            "TODOS LOS IDENTIFICADORES ABIERTOS DE ESTE VOLUMEN NO SERÍAN VÁLIDOS.\r\n"
            "¿Desea forzar el desmontaje de este volumen? (S/N) ");
        if (read_answer('S')) {
            log_line("dismounted");
            emit_cp850(
                "Volumen desmontado. Todos los identificadores abiertos de este volumen no son válidos.\r\n");
        } else {
            chkdsk_schedule_prompt_es();
        }
    } else {
        emit("Unknown recording: " + script + "\r\n");
        return 99;
    }
    return exit_code();
}

// "netstat -n" of a Spanish Windows (header in code page 850), with a UDP line and lines the parser must
// skip or keep as recorded.
int play_netstat() {
    emit_cp850(
        "\r\nConexiones activas\r\n\r\n"
        "  Proto  Dirección local          Dirección remota         Estado\r\n"
        "  TCP    10.0.0.5:49712         52.97.1.2:443          ESTABLISHED\r\n"
        "  TCP    10.0.0.5:49713         52.97.1.2:443          TIME_WAIT\r\n"
        "  TCP    [fe80::5%12]:49714     [fe80::1%12]:443       SYN_SENT\r\n"
        "  TCP    127.0.0.1:49700        127.0.0.1:49701        ESTABLISHED\r\n"
        "  TCP    10.0.0.5:49720         8.8.8.8:53\r\n"
        "  UDP    0.0.0.0:5353           *:*                    \r\n"
        "\tTCP    10.0.0.5:49721         9.9.9.9:443            CLOSE_WAIT   extra\r\n");
    pause_if_asked();
    return exit_code();
}

// "ipconfig /all" of a Windows with an Ethernet adapter (an IPv6 gateway before its IPv4 one, two DNS
// servers), a disconnected Wi-Fi adapter and a VPN adapter with an address only. After "/release" the
// Ethernet adapter holds an automatic private address and IPv6 DNS servers only.
void ipconfig_all_en(bool released) {
    emit(
        "\r\nWindows IP Configuration\r\n\r\n"
        "   Host Name . . . . . . . . . . . . : TEST-PC\r\n"
        "   Primary Dns Suffix  . . . . . . . : \r\n"
        "   Node Type . . . . . . . . . . . . : Hybrid\r\n"
        "   IP Routing Enabled. . . . . . . . : No\r\n"
        "   WINS Proxy Enabled. . . . . . . . : No\r\n"
        "   DNS Suffix Search List. . . . . . : lan\r\n"
        "\r\nEthernet adapter Ethernet:\r\n\r\n"
        "   Connection-specific DNS Suffix  . : lan\r\n"
        "   Description . . . . . . . . . . . : Intel(R) Ethernet Connection (7) I219-V\r\n"
        "   Physical Address. . . . . . . . . : 00-1A-2B-3C-4D-5E\r\n"
        "   DHCP Enabled. . . . . . . . . . . : Yes\r\n"
        "   Autoconfiguration Enabled . . . . : Yes\r\n"
        "   Link-local IPv6 Address . . . . . : fe80::5%12(Preferred)\r\n");
    if (released) {
        emit(
            "   Autoconfiguration IPv4 Address. . : 169.254.33.7(Preferred)\r\n"
            "   Subnet Mask . . . . . . . . . . . : 255.255.0.0\r\n"
            "   Default Gateway . . . . . . . . . : \r\n"
            "   DHCPv6 IAID . . . . . . . . . . . : 100663296\r\n"
            "   DNS Servers . . . . . . . . . . . : fec0:0:0:ffff::1%1\r\n"
            "                                       fec0:0:0:ffff::2%1\r\n");
    } else {
        emit(
            "   IPv4 Address. . . . . . . . . . . : 10.0.0.5(Preferred)\r\n"
            "   Subnet Mask . . . . . . . . . . . : 255.255.255.0\r\n"
            "   Lease Obtained. . . . . . . . . . : Monday, December 14, 2026 9:02:11 AM\r\n"
            "   Lease Expires . . . . . . . . . . : Tuesday, December 15, 2026 9:02:11 AM\r\n"
            "   Default Gateway . . . . . . . . . : fe80::1%12\r\n"
            "                                       10.0.0.1\r\n"
            "   DHCP Server . . . . . . . . . . . : 10.0.0.1\r\n"
            "   DHCPv6 IAID . . . . . . . . . . . : 100663296\r\n"
            "   DNS Servers . . . . . . . . . . . : 10.0.0.1\r\n"
            "                                       8.8.8.8\r\n");
    }
    emit(
        "   NetBIOS over Tcpip. . . . . . . . : Enabled\r\n"
        "\r\nWireless LAN adapter Wi-Fi:\r\n\r\n"
        "   Media State . . . . . . . . . . . : Media disconnected\r\n"
        "   Connection-specific DNS Suffix  . : \r\n"
        "   Description . . . . . . . . . . . : Intel(R) Wi-Fi 6 AX201 160MHz\r\n"
        "   Physical Address. . . . . . . . . : 70-1A-B8-00-11-22\r\n"
        "\r\nUnknown adapter VPN:\r\n\r\n"
        "   Connection-specific DNS Suffix  . : \r\n"
        "   Description . . . . . . . . . . . : WireGuard Tunnel\r\n"
        "   IPv4 Address. . . . . . . . . . . : 172.16.4.2(Preferred)\r\n"
        "   Subnet Mask . . . . . . . . . . . : 255.255.255.255\r\n"
        "   Default Gateway . . . . . . . . . : \r\n"
        "   NetBIOS over Tcpip. . . . . . . . : Enabled\r\n");
}

// The same machine on a Spanish Windows (code page 850): a Wi-Fi adapter whose name holds an accent.
void ipconfig_all_es() {
    emit_cp850(
        "\r\nConfiguración IP de Windows\r\n\r\n"
        "   Nombre de host. . . . . . . . . : TEST-PC\r\n"
        "   Tipo de nodo. . . . . . . . . . : híbrido\r\n"
        "\r\nAdaptador de LAN inalámbrica Wi-Fi de la oficina:\r\n\r\n"
        "   Sufijo DNS específico para la conexión. . : lan\r\n"
        "   Descripción . . . . . . . . . . . . . . . : Intel(R) Wi-Fi 6 AX201 160MHz\r\n"
        "   Vínculo: dirección IPv6 local. . . : fe80::9%7(Preferido)\r\n"
        "   Dirección IPv4. . . . . . . . . . . . . . : 192.168.1.20(Preferido)\r\n"
        "   Máscara de subred . . . . . . . . . . . . : 255.255.255.0\r\n"
        "   Puerta de enlace predeterminada . . . . . : fe80::1%7\r\n"
        "                                               192.168.1.1\r\n"
        "   Servidores DNS. . . . . . . . . . . . . . : 192.168.1.1\r\n"
        "                                               1.1.1.1\r\n"
        "   NetBIOS sobre TCP/IP. . . . . . . . . . . : habilitado\r\n"
        "\r\nAdaptador de Ethernet Ethernet:\r\n\r\n"
        "   Estado de los medios. . . . . . . . . . . : medios desconectados\r\n"
        "   Sufijo DNS específico para la conexión. . : \r\n");
}

int play_ipconfig(const std::vector<std::string>& arguments) {
    std::string argument = arguments.empty() ? "" : arguments.front();
    std::string key;
    for (const char c : argument) {
        if (c != '/') {
            key += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
    }
    const bool spanish = tool_env("SCRIPT", "en") == "es";
    const std::string state = tool_env("STATE");
    const auto released = [&state] {
        if (state.empty()) {
            return false;
        }
        FILE* file = std::fopen(state.c_str(), "rb");
        if (file == nullptr) {
            return false;
        }
        std::fclose(file);
        return true;
    };
    pause_if_asked();
    if (key == "ALL") {
        if (spanish) {
            ipconfig_all_es();
        } else {
            ipconfig_all_en(released());
        }
    } else if (key == "FLUSHDNS") {
        if (spanish) {
            emit_cp850(
                "\r\nConfiguración IP de Windows\r\n\r\n"
                "Se vació correctamente la caché de resolución de DNS.\r\n");
        } else {
            emit("\r\nWindows IP Configuration\r\n\r\nSuccessfully flushed the DNS Resolver Cache.\r\n");
        }
        const std::string vanish = tool_env("REMOVE_AFTER_FLUSH");
        if (!vanish.empty()) {
            std::remove(vanish.c_str());
        }
    } else if (key == "RELEASE") {
        if (!state.empty()) {
            if (FILE* file = std::fopen(state.c_str(), "wb")) {
                std::fputs("released", file);
                std::fclose(file);
            }
        }
        emit(
            "\r\nWindows IP Configuration\r\n\r\n"
            "\r\nEthernet adapter Ethernet:\r\n\r\n"
            "   Connection-specific DNS Suffix  . : \r\n"
            "   Link-local IPv6 Address . . . . . : fe80::5%12\r\n"
            "   Default Gateway . . . . . . . . . : \r\n");
    } else if (key == "RENEW") {
        if (!state.empty()) {
            std::remove(state.c_str());
        }
        emit(
            "\r\nWindows IP Configuration\r\n\r\n"
            "\r\nEthernet adapter Ethernet:\r\n\r\n"
            "   Connection-specific DNS Suffix  . : lan\r\n"
            "   IPv4 Address. . . . . . . . . . . : 10.0.0.5\r\n"
            "   Default Gateway . . . . . . . . . : 10.0.0.1\r\n");
    } else {
        emit("\r\nError: unrecognized or incomplete command line.\r\n");
        return 1;
    }
    return std::atoi(tool_env("EXIT_" + key, tool_env("EXIT", "0")).c_str());
}

// Windows nslookup writes "Non-authoritative answer:" and its failures on standard error.
int play_nslookup(const std::vector<std::string>& arguments) {
    const std::string target = arguments.empty() ? "" : arguments.front();
    emit("Server:  router.lan\r\nAddress:  10.0.0.1\r\n\r\n");
    pause_if_asked();
    if (target == "fail.example" || tool_env("SCRIPT") == "fail") {
        std::fputs(("*** router.lan can't find " + target + ": Non-existent domain\r\n").c_str(), stderr);
        std::fflush(stderr);
        return std::atoi(tool_env("EXIT", "1").c_str());
    }
    std::fputs("Non-authoritative answer:\r\n", stderr);
    std::fflush(stderr);
    emit("Name:    " + target + "\r\nAddress:  93.184.215.14\r\n\r\n");
    return exit_code();
}

int play_netsh(const std::vector<std::string>& arguments) {
    if (arguments != std::vector<std::string>{"winsock", "reset"}) {
        emit("The following command was not found: " + (arguments.empty() ? "" : arguments.front()) +
             ".\r\n");
        return 1;
    }
    pause_if_asked();
    const std::string script = tool_env("SCRIPT", "en");
    if (script == "es") {
        emit_cp850(
            "\r\nEl catálogo de Winsock se restableció correctamente.\r\n"
            "Reinicie el equipo para completar el restablecimiento.\r\n\r\n");
    } else if (script == "quiet") {
        emit("\r\nSuccessfully reset the Winsock Catalog.\r\n\r\n");
    } else {
        emit(
            "\r\nSuccessfully reset the Winsock Catalog.\r\n"
            "You must restart the computer in order to complete the reset.\r\n\r\n");
    }
    return exit_code();
}

int play_console() {
    if (env("FAKEBIN_READ_STDIN") == "1") {
        std::string input;
        int c;
        while ((c = std::fgetc(stdin)) != EOF) {
            input += static_cast<char>(c);
        }
        log_line("stdin-hex " + to_hex(input));
    }
    const std::string flood = env("FAKEBIN_FLOOD_BYTES");
    if (!flood.empty()) {
        const std::string bytes_e(std::stoul(flood), 'e');
        std::fwrite(bytes_e.data(), 1, bytes_e.size(), stderr);
        std::fflush(stderr);
        emit(std::string(bytes_e.size(), 'o'));
    }
    emit(from_hex(env("FAKEBIN_OUTPUT_HEX")));
    const std::string error = from_hex(env("FAKEBIN_ERROR_HEX"));
    std::fwrite(error.data(), 1, error.size(), stderr);
    std::fflush(stderr);
    pause_if_asked();
    return exit_code();
}

std::string base_name(std::string path) {
    const auto slash = path.find_last_of("/\\");
    if (slash != std::string::npos) {
        path = path.substr(slash + 1);
    }
    const auto dot = path.rfind('.');
    if (dot != std::string::npos && dot > 0) {
        path = path.substr(0, dot);
    }
    return path;
}

}  // namespace

int main(int argc, char** argv) {
    use_binary_streams();
#ifndef _WIN32
    if (env("FAKEBIN_IGNORE_TERM") == "1") {
        std::signal(SIGTERM, SIG_IGN);
    }
#endif
    tool_name = base_name(argv[0]);
    std::vector<std::string> arguments(argv + 1, argv + argc);
    std::string record = "run " + tool_name;
    for (const auto& argument : arguments) {
        record += " [" + argument + "]";
    }
    log_line(record);

    int code;
    if (tool_name == "sfc") {
        code = play_sfc();
    } else if (tool_name == "DISM") {
        code = play_dism();
    } else if (tool_name == "chkdsk") {
        code = play_chkdsk(arguments);
    } else if (tool_name == "netstat") {
        code = play_netstat();
    } else if (tool_name == "ipconfig") {
        code = play_ipconfig(arguments);
    } else if (tool_name == "nslookup") {
        code = play_nslookup(arguments);
    } else if (tool_name == "netsh") {
        code = play_netsh(arguments);
    } else {
        code = play_console();
    }
    log_line("exit " + std::to_string(code));
    return code;
}
