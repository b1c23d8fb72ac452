// The run's output files: the headers and records of ".Q$OUT" and ".Q$ASC", the
// restart file, and the value table in the log.
//
// A record is encoded whole before any of it is written, so a value that cannot be
// encoded (or a failed write) never leaves a partial record in either file.
#include "platform/files.h"
#include "platform/numfmt.h"
#include "platform/paths.h"
#include "solver/phases.h"
#include "solver/restart.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace quav::solver {

namespace {

// Values smaller in magnitude than this print as zero in the log table and the ASCII file; the
// encoded file still gets the value as it is.
constexpr double kTiny = 1e-97;

double shown(double v) { return std::fabs(v) < kTiny ? 0.0 : v; }

// The ASCII copy is written only when it was asked for and its writer is open; otherwise every
// writer below skips it without error.
bool asciiOpen(const RunContext& c) { return c.p.ascii == 1 && c.files[SlotQAsc].writer; }

// Writes the encoded characters when every item encoded; false (nothing written) otherwise.
bool putAll(RunContext& c, const std::string& digits, bool ok)
{
    // False when any item failed to encode or there is no encoder, and then nothing is put; a true
    // result also needs good(), so a line that failed in an earlier record makes this false too.
    if (!ok || !c.quav2io) return false;
    c.quav2io->put(digits);
    return c.quav2io->good();
}

}  // namespace

// Header digit counts: PARMX and PARMY take 2 digits each, nvar and nsub 3 each, and nn 4, which
// is 14 in all. Each node then takes 8 + 8 + 4 = 20 digits, which is what the reserve assumes. The
// 1-digit items must stay below 94 in magnitude, and the 2-digit ones below 8836.
bool writeResultHeaders(RunContext& c)
{
    const RunParameters& p = c.p;
    const double* x = c.real(c.job.ipx);
    const double* y = c.real(c.job.ipy);
    const int* attribute = c.area.ints.data() + c.job.ipireg;

    std::string digits;
    digits.reserve(size_t(p.nn) * 20 + 16);
    bool ok = encodeInteger(p.PARMX, 1, digits) == 0 && encodeInteger(p.PARMY, 1, digits) == 0 &&
              encodeInteger(p.nvar, 2, digits) == 0 && encodeInteger(p.nsub, 2, digits) == 0 &&
              encodeInteger(p.nn, 3, digits) == 0;
    for (int i = 0; ok && i < p.nn; ++i)
        ok = encodeReal(x[i], 6, 1, digits) == 0 && encodeReal(y[i], 6, 1, digits) == 0 &&
             encodeInteger(attribute[i], 3, digits) == 0;
    // Only the encoded file can fail this call; a failed ASCII write below just leaves that slot
    // unmarked.
    if (!putAll(c, digits, ok)) {
        c.failureDetail = "the grid does not fit the encoded result file";
        return false;
    }
    if (asciiOpen(c)) {
        std::string text = platform::format("%d,%d,%d,%d,%d\r\n", p.PARMX, p.PARMY, p.nvar, p.nsub, p.nn);
        text.reserve(text.size() + size_t(p.nn) * 60);
        for (int i = 0; i < p.nn; ++i) {
            appendE22(text, x[i]);
            text += ',';
            appendE22(text, y[i]);
            text += ',';
            // Width 0 gives no padding, so the attribute follows the comma directly.
            appendInt(text, attribute[i], 0);
            text += "\r\n";
        }
        if (WriteText(c.files[SlotQAsc], text)) c.markWhole(SlotQAsc);
    }
    return true;
}

// Six integers make one triangle. Every entry, and the count, is a 3-digit item and must be below
// 94^3 = 830584 in magnitude. Each item is a header plus three digits, hence 4 characters per
// entry in the reserve.
bool writeTriangleTable(RunContext& c, std::span<const int> triangles)
{
    const int count = int(triangles.size() / 6);
    std::string digits;
    digits.reserve(triangles.size() * 4 + 4);
    bool ok = encodeInteger(count, 3, digits) == 0;
    for (size_t k = 0; ok && k < triangles.size(); ++k) ok = encodeInteger(triangles[k], 3, digits) == 0;
    if (!putAll(c, digits, ok)) {
        c.failureDetail = "a triangle number does not fit the encoded result file";
        return false;
    }
    if (asciiOpen(c)) {
        std::string text = std::to_string(count) + "\r\n";
        // The ASCII copy writes whole groups of six only, each value padded to 4 characters.
        for (size_t k = 0; k + 5 < triangles.size(); k += 6)
            for (size_t j = 0; j < 6; ++j) {
                appendInt(text, triangles[k + j], 4);
                text += j < 5 ? "," : "\r\n";
            }
        if (WriteText(c.files[SlotQAsc], text)) c.markWhole(SlotQAsc);
    }
    return true;
}

// PUTB(-1) fills the rest of the current line with the fill digit and writes it, so the file ends
// on a whole line.
void flushResultLine(RunContext& c)
{
    if (!c.quav2io) return;
    c.quav2io->PUTB(-1);
    if (c.quav2io->good()) c.markWhole(SlotQOut);
}

// The restart text holds nn × nvar values of phi1, ntemp values of temp and nfilprm values of prm.
bool rstout(RunContext& c, double t)
{
    const RunParameters& p = c.p;
    const size_t nn = size_t(p.nn), nvar = size_t(p.nvar);
    const std::string text =
        restartText(t, p.nvar, p.nn, std::span<const double>(c.real(c.work.ipphi1), nn * nvar),
                    std::span<const double>(c.real(c.work.iptemp), size_t(p.ntemp)),
                    std::span<const double>(c.real(c.work.ipprm), size_t(c.nfilprm)));
    // A temporary file renamed over the old one: a run that dies while writing leaves the
    // previous step's file whole. No flush to the disk: the file is rewritten every step.
    const std::string& name = c.files[SlotQRst].name;
    if (platform::writeFileAtomicStatus(name, text, platform::DiskSync::Skip) == platform::WriteStatus::Ok) return true;
    c.failureDetail = platform::fileNameOf(name) + " could not be written (" + platform::failureReason() + ")";
    return false;
}

bool filout(RunContext& c, double t)
{
    const RunParameters& p = c.p;
    const int nvar = p.nvar, nsub = p.nsub, nn = p.nn;
    const double* u = c.real(c.work.ipphi1);
    const double* s = c.real(c.work.ipsphi);
    const double* x = c.real(c.job.ipx);
    const double* y = c.real(c.job.ipy);
    // Columns below nvar come from u (nvar per node), the rest from s (nsub per node). With nvar =
    // 2 and nsub = 1, k = 2 reads s[i].
    const auto value = [&](int i, int k) {
        return k < nvar ? u[size_t(nvar) * size_t(i) + size_t(k)] : s[size_t(nsub) * size_t(i) + size_t(k - nvar)];
    };

    // The value table goes to the log only when IPRT > 9 and IPRN > 0.
    if (p.IPRT > 9 && p.IPRN > 0) {
        std::string head = platform::format("time =%12.4E            ", t);
        for (int k = 1; k <= nvar; ++k) head += platform::format("  phi %6d", k);
        for (int k = 1; k <= nsub; ++k) head += platform::format("  sphi%6d", k);
        c.log(head);
        for (int i = 0; i < nn; ++i) {
            std::string line = platform::format("%5d%12.4E%12.4E:", i + 1, x[i], y[i]);
            for (int k = 0; k < nvar + nsub; ++k) line += platform::format("%12.4E", shown(value(i, k)));
            c.log(line);
        }
    }

    std::string digits;
    // Each real is 8 digits: the time plus every value of every node.
    digits.reserve(8 * (size_t(nn) * size_t(nvar + nsub) + 1));
    bool ok = encodeReal(t, 6, 1, digits) == 0;
    for (int i = 0; ok && i < nn; ++i)
        for (int k = 0; ok && k < nvar + nsub; ++k) ok = encodeReal(value(i, k), 6, 1, digits) == 0;
    if (!putAll(c, digits, ok)) {
        // With ok true, the failure is in writing, not in encoding, so the reason comes from the
        // file.
        c.failureDetail = ok ? incompleteWrite(c.files[SlotQOut]) : "a value does not fit the encoded result file";
        return false;
    }
    // The flush starts every record on a fresh line. It writes that last line too, so good() must
    // be checked again.
    flushResultLine(c);
    // putAll returned true, so quav2io is not null here.
    if (!c.quav2io->good()) {
        c.failureDetail = incompleteWrite(c.files[SlotQOut]);
        return false;
    }

    if (asciiOpen(c)) {
        std::string text = platform::format("%22.14E\r\n", t);
        text.reserve(text.size() + size_t(nn) * (22 * size_t(nvar + nsub) + 2));
        for (int i = 0; i < nn; ++i) {
            for (int k = 0; k < nvar + nsub; ++k) appendE22(text, shown(value(i, k)));
            text += "\r\n";
        }
        // Unlike the header writers, a failed ASCII write of a record fails the step.
        if (!WriteText(c.files[SlotQAsc], text)) {
            c.failureDetail = incompleteWrite(c.files[SlotQAsc]);
            return false;
        }
        c.markWhole(SlotQAsc);
    }
    return true;
}

}  // namespace quav::solver
