/*
 * Feeds console texts of SFC, DISM and CHKDSK to the summarizers and compares the headline, detail
 * and findings that come back with literal expectations. The constants hold tool output in English
 * and Spanish; each table pairs such text with the summary it must give, and expect_cases compares
 * the two. Some texts hold sentences that would fit more than one summary, so the tables also fix
 * which one wins. Text with no known sentence must give a neutral summary that still names the
 * command. The last test checks lower_utf8 on its own.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "maintenance/output_summaries.h"
#include "maintenance/unicode_lower.h"

namespace tarvenix::test {

using namespace tarvenix::maintenance;
namespace {

// Recorded-style outputs, as the command runner hands them over (cleaned lines joined by '\n').
const std::string SFC_CLEAN =
    "Beginning system scan.  This process will take some time.\n"
    "Beginning verification phase of system scan.\nVerification 100% complete.\n"
    "Windows Resource Protection did not find any integrity violations.";
const std::string SFC_REPAIRED =
    "Verification 100% complete.\n"
    "Windows Resource Protection found corrupt files and successfully repaired them.\n"
    "For online repairs, details are included in the CBS log file located at";
// Opens with the same words as SFC_REPAIRED, "Windows Resource Protection found corrupt files", so
// that part alone cannot tell the two outcomes apart. What follows decides: "and successfully
// repaired them" against "but was unable to fix some of them".
const std::string SFC_UNRESOLVED =
    "Verification 100% complete.\n"
    "Windows Resource Protection found corrupt files but was unable to fix some of them.";
const std::string SFC_CLEAN_ES =
    "Comprobación 100% completada.\n"
    "Protección de recursos de Windows no encontró ninguna infracción de integridad.";
const std::string SFC_REPAIRED_ES =
    "Protección de recursos de Windows encontró archivos dañados y los reparó correctamente.";
// All in capitals, so Ó and Ñ have to be lowered along with the ASCII letters. Lowering A to Z
// alone would leave "encontrÓ archivos daÑados", which does not equal the lower-case phrase.
const std::string SFC_UNRESOLVED_ES =
    "PROTECCIÓN DE RECURSOS DE WINDOWS ENCONTRÓ ARCHIVOS DAÑADOS PERO NO PUDO REPARAR ALGUNOS DE ELLOS.";
// The sentences a Spanish Windows prints: with a comma, and "corregir" where the phrase above says
// "reparar".
const std::string SFC_UNRESOLVED_ES_WINDOWS =
    "Comprobación 100% completada.\n"
    "Protección de recursos de Windows encontró archivos dañados, pero no pudo corregir algunos de "
    "ellos.\nLos detalles se incluyen en CBS.Log windir\\Logs\\CBS\\CBS.log.";
const std::string DISM_RESTORED =
    "Deployment Image Servicing and Management tool\nImage Version: 10.0.19045.4291\n"
    "The restore operation completed successfully.\nThe operation completed successfully.";
const std::string DISM_RESTORED_ES =
    "Herramienta Administración y mantenimiento de imágenes de implementación\n"
    "La operación de restauración finalizó correctamente.\nLa operación se completó correctamente.";
const std::string CHKDSK_CLEAN =
    "The type of the file system is NTFS.\nStage 1: Examining basic file system structure ...\n"
    "Windows has scanned the file system and found no problems.\nNo further action is required.";
const std::string CHKDSK_PROBLEMS =
    "The type of the file system is NTFS.\n"
    "Windows found problems with the file system.\nRun CHKDSK with the /F (fix) option to correct these.";
// The capital N in the middle of the sentence defeats a case-sensitive search for "no se
// encontraron problemas". Such a miss could turn a clean disk into one with issues, since the rest
// still reads "se encontraron problemas".
const std::string CHKDSK_CLEAN_ES =
    "El tipo del sistema de archivos es NTFS.\n"
    "Windows examinó el sistema de archivos y No se encontraron problemas.\nNo se requieren más acciones.";
// Differs from CHKDSK_CLEAN_ES in wording as well as case: "no encontró ningún problema" has a
// singular verb, so the plural phrase does not occur in it and needs a counterpart of its own.
const std::string CHKDSK_CLEAN_ES_WINDOWS =
    "El tipo del sistema de archivos es NTFS.\n"
    "Windows ha examinado el sistema de archivos y NO ENCONTRÓ NINGÚN PROBLEMA.\n"
    "No se requieren más acciones.";
const std::string CHKDSK_PROBLEMS_ES =
    "El tipo del sistema de archivos es NTFS.\nSe encontraron problemas en el sistema de archivos.";
// Also carries the sentence of CHKDSK_NOTHING_TO_DO, "No further action is required." The
// corrections sentence must therefore win, or a repair that changed the file system would be
// summarised as one that had nothing to do.
const std::string CHKDSK_CORRECTED =
    "File verification completed.\nWindows has made corrections to the file system.\n"
    "No further action is required.";
const std::string CHKDSK_CORRECTED_ES =
    "Windows ha hecho correcciones en el sistema de archivos.\nNo se requieren más acciones.";
const std::string CHKDSK_NOTHING_TO_DO = "File verification completed.\nNo further action is required.";
const std::string CHKDSK_NOTHING_TO_DO_ES = "NO SE REQUIEREN MÁS ACCIONES.";
// The repair table passes true as the third argument along with this text. CHKDSK_CORRECTED with
// true gives the same scheduled summary, so the flag decides and not these sentences.
const std::string CHKDSK_SCHEDULED =
    "Chkdsk cannot run because the volume is in use by another\n"
    "This volume will be checked the next time the system restarts.";

struct Case {
    const char* name;
    MaintenanceSummary actual;
    MaintenanceSummary expected;
};

// Compares field by field instead of whole summaries, so a failure shows which field differs and
// for which case. EXPECT_EQ does not stop the test, so one wrong case leaves the later ones still
// checked.
void expect_cases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        EXPECT_EQ(c.actual.headline, c.expected.headline) << c.name;
        EXPECT_EQ(c.actual.detail, c.expected.detail) << c.name;
        EXPECT_EQ(c.actual.findings, c.expected.findings) << c.name;
    }
}

// The English and Spanish texts must give the same English summary: the language affects what is
// matched, not the wording returned. Each summary starts its findings with the command line,
// whatever was recognised.
TEST(SystemScanSummary, RecognisesEachCheckerSentenceInEitherLanguage) {
    const std::string command = "Command chain: SFC /scannow";
    const MaintenanceSummary clean{"System scan completed",
                                   "No system file integrity violations were found.",
                                   {command, "Result: no corruption detected in protected Windows files."}};
    const MaintenanceSummary repaired{
        "System scan repaired issues",
        "SFC found corrupted system files and repaired them successfully.",
        {command, "Action taken: corrupted protected files were repaired by Windows Resource Protection."}};
    const MaintenanceSummary unresolved{
        "System scan found unresolved issues",
        "SFC detected corruption but could not repair everything automatically.",
        {command, "Recommended next step: run System Repair or review CBS logs for the unresolved files."}};
    // The fallback names no outcome and points to the console. Empty output and the administrator
    // refusal both end here, because neither holds a sentence that tells a clean, repaired or
    // unresolved scan.
    const MaintenanceSummary neutral{"System scan completed",
                                     "SFC finished and the console contains the full Windows result.",
                                     {command, "Review the console summary for the exact Windows response."}};
    expect_cases({
        {"clean", summarize_system_scan_output(SFC_CLEAN), clean},
        {"repaired", summarize_system_scan_output(SFC_REPAIRED), repaired},
        {"unresolved", summarize_system_scan_output(SFC_UNRESOLVED), unresolved},
        {"clean, Spanish", summarize_system_scan_output(SFC_CLEAN_ES), clean},
        {"repaired, Spanish", summarize_system_scan_output(SFC_REPAIRED_ES), repaired},
        {"unresolved, Spanish capitals", summarize_system_scan_output(SFC_UNRESOLVED_ES), unresolved},
        {"unresolved, Spanish Windows wording", summarize_system_scan_output(SFC_UNRESOLVED_ES_WINDOWS),
         unresolved},
        {"empty", summarize_system_scan_output(""), neutral},
        {"administrator refusal",
         summarize_system_scan_output("This step requires Administrator privileges."), neutral},
    });
}

// A confirmed repair needs two sentences in one text. DISM_RESTORED plus SFC_REPAIRED gives
// corrected and DISM_RESTORED plus SFC_CLEAN gives clean, but either SFC text alone falls to
// neutral, since nothing in it would back the claim that DISM restored component health.
TEST(SystemRepairSummary, NeedsTheRestoreAndTheCheckerSentenceTogether) {
    const std::string command = "Command chain: DISM /RestoreHealth -> SFC /scannow";
    const MaintenanceSummary corrected{
        "System repair corrected Windows corruption",
        "DISM restored component health and SFC repaired corrupted system files.",
        {command, "DISM: component store health restored.",
         "SFC: corrupted protected files repaired successfully."}};
    const MaintenanceSummary clean{
        "System repair completed successfully",
        "DISM completed successfully and SFC reported no remaining integrity violations.",
        {command, "DISM: component store health restored.",
         "SFC: no remaining protected file corruption detected."}};
    // Holds two findings rather than three: with corruption left over, DISM and SFC share one line
    // instead of getting a result each.
    const MaintenanceSummary unresolved{
        "System repair finished with unresolved items",
        "Windows repair tools detected corruption, but some items may still require manual review.",
        {command,
         "DISM and SFC completed, but unresolved corruption remains according to the Windows output."}};
    const MaintenanceSummary neutral{
        "System repair completed",
        "DISM and SFC finished. Review the summarized console output for the exact Windows result.",
        {command, "Result: Windows repair sequence completed without a fully recognized summary signature."}};
    expect_cases({
        {"restored and repaired", summarize_system_repair_output(DISM_RESTORED + "\n\n" + SFC_REPAIRED),
         corrected},
        {"restored and clean", summarize_system_repair_output(DISM_RESTORED + "\n\n" + SFC_CLEAN), clean},
        {"restored and clean, Spanish",
         summarize_system_repair_output(DISM_RESTORED_ES + "\n\n" + SFC_CLEAN_ES), clean},
        {"restored, checker unresolved",
         summarize_system_repair_output(DISM_RESTORED + "\n\n" + SFC_UNRESOLVED), unresolved},
        {"restored, checker unresolved, Spanish Windows wording",
         summarize_system_repair_output(DISM_RESTORED_ES + "\n\n" + SFC_UNRESOLVED_ES_WINDOWS), unresolved},
        {"checker clean without the restore sentence", summarize_system_repair_output(SFC_CLEAN), neutral},
        {"checker repaired without the restore sentence", summarize_system_repair_output(SFC_REPAIRED),
         neutral},
        {"empty", summarize_system_repair_output(""), neutral},
    });
}

TEST(DiskScanSummary, TriesTheCleanSentenceBeforeTheProblemsOne) {
    // Takes the drive as the summary should print it, not as it was passed in. For " F: " the
    // table expects clean("F:"), whose command finding reads "CHKDSK F: /scan".
    const auto clean = [](const std::string& drive) {
        return MaintenanceSummary{
            "Disk scan completed",
            "No disk errors were found on " + drive + ". No further action is required.",
            {"Command: CHKDSK " + drive + " /scan",
             "Result: Windows scanned the file system and reported no disk structure problems."}};
    };
    const auto problems = [](const std::string& drive) {
        return MaintenanceSummary{
            "Disk scan detected issues",
            "CHKDSK reported file system issues on " + drive + ".",
            {"Command: CHKDSK " + drive + " /scan",
             "Recommended next step: run CHKDSK Repair to correct detected disk issues."}};
    };
    const auto neutral = [](const std::string& drive) {
        return MaintenanceSummary{"Disk scan completed",
                                  "CHKDSK finished for " + drive + ".",
                                  {"Command: CHKDSK " + drive + " /scan",
                                   "Review the console if you need the raw Windows scan details."}};
    };
    // Surrounding spaces are removed and an empty rest becomes C:, so a drive text of two spaces
    // gives "CHKDSK finished for C:.". Other forms stay as typed: "E:\" keeps its backslash and
    // "D" gets no colon, giving "CHKDSK D /scan".
    expect_cases({
        {"clean", summarize_disk_scan_output(CHKDSK_CLEAN, "C:"), clean("C:")},
        {"problems", summarize_disk_scan_output(CHKDSK_PROBLEMS, "E:\\"), problems("E:\\")},
        // "no se encontraron problemas" contains the problems sentence; clean wins.
        {"clean, Spanish", summarize_disk_scan_output(CHKDSK_CLEAN_ES, "D:"), clean("D:")},
        {"problems, Spanish", summarize_disk_scan_output(CHKDSK_PROBLEMS_ES, "D:"), problems("D:")},
        {"clean, Spanish Windows wording in capitals",
         summarize_disk_scan_output(CHKDSK_CLEAN_ES_WINDOWS, "D:"), clean("D:")},
        {"empty, drive as typed without a colon", summarize_disk_scan_output("", "D"), neutral("D")},
        {"empty drive text is C:", summarize_disk_scan_output("", "  "), neutral("C:")},
        {"drive text trimmed", summarize_disk_scan_output(CHKDSK_CLEAN, " F: "), clean("F:")},
    });
}

// Fixes the rank of three signals: the scheduled flag, then the corrections sentence, then the
// no-further-action sentence. CHKDSK_CORRECTED holds both sentences, yet gives scheduled with true
// and corrected with false.
TEST(DiskRepairSummary, SchedulingComesBeforeAnythingTheOutputSays) {
    const auto make = [](const char* headline, const std::string& detail, const char* finding) {
        return MaintenanceSummary{headline, detail, {"Command: CHKDSK C: /F", finding}};
    };
    const MaintenanceSummary scheduled =
        make("Disk repair scheduled", "CHKDSK repair for C: was scheduled for the next Windows restart.",
             "Action required: restart the computer so Windows can perform the disk repair before login.");
    const MaintenanceSummary corrected =
        make("Disk repair corrected file system issues", "CHKDSK repaired file system problems on C:.",
             "Result: Windows reported that disk corrections were applied successfully.");
    const MaintenanceSummary nothing_to_do = make(
        "Disk repair completed", "CHKDSK finished for C: and Windows reported no further action is required.",
        "Result: the file system is now in a stable state according to CHKDSK.");
    // Shares its headline with nothing_to_do, so only the detail and the finding tell a recognised
    // result from an unrecognised one. Comparing headlines alone would miss a mix-up of the two.
    const MaintenanceSummary neutral =
        make("Disk repair completed", "CHKDSK /F finished for C:.",
             "Review the console summary if you need the exact Windows repair details.");
    expect_cases({
        {"scheduled", summarize_disk_repair_output(CHKDSK_SCHEDULED, "C:", true), scheduled},
        {"scheduled although corrected", summarize_disk_repair_output(CHKDSK_CORRECTED, "C:", true),
         scheduled},
        {"corrected", summarize_disk_repair_output(CHKDSK_CORRECTED, "C:", false), corrected},
        {"corrected, Spanish", summarize_disk_repair_output(CHKDSK_CORRECTED_ES, "C:", false), corrected},
        {"nothing to do", summarize_disk_repair_output(CHKDSK_NOTHING_TO_DO, "C:", false), nothing_to_do},
        {"nothing to do, Spanish capitals",
         summarize_disk_repair_output(CHKDSK_NOTHING_TO_DO_ES, "C:", false), nothing_to_do},
        {"empty", summarize_disk_repair_output("", "C:", false), neutral},
        {"empty drive text is C:", summarize_disk_repair_output("", "", false), neutral},
    });
}

// No single offset fits all these letters: Ł (U+0141) moves one step to U+0142, Д (U+0414) by 0x20
// to U+0434 and Ё (U+0401) by 0x50 to U+0451. İ (U+0130) becomes a plain one-byte i, so the result
// can be shorter than the input.
TEST(LowerUtf8, LowersAccentedCapitalsAndKeepsEverythingElse) {
    struct LowerCase {
        std::string input;
        std::string expected;
    };
    // The multiplication sign U+00D7 lies between the accented capitals À and Þ, whose small forms
    // are 0x20 higher; treating it like them would yield the division sign U+00F7. In the last row
    // 0xC3 is a lead byte followed by a space and 0xFF never occurs in UTF-8, so both must come
    // through unchanged.
    for (const LowerCase& c : std::vector<LowerCase>{
             {"ABC xyz 123", "abc xyz 123"},
             {"ÁÉÍÓÚÑÜ ÀÇ", "áéíóúñü àç"},
             {"× stays", "× stays"},
             {"ŁÓDŹ ŒUVRE İ", "łódź œuvre i"},
             {"ΣΥΣΤΗΜΑ ДИСК Ёж", "συστημα диск ёж"},
             {"日本 €", "日本 €"},
             {std::string("bad \xC3 byte \xFF"), std::string("bad \xC3 byte \xFF")},
         }) {
        EXPECT_EQ(lower_utf8(c.input), c.expected) << c.input;
    }
}

}  // namespace
}  // namespace tarvenix::test
