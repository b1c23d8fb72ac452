#include "workbench/controldata.h"

#include "document/docfile.h"
#include "platform/commatext.h"
#include "platform/numfmt.h"
#include "workbench/numtext.h"
#include "workbench/windowstate.h"

#include <cmath>

namespace quav {

namespace {

// A check of OK failed; which message it earns.
struct Refusal {
    ControlDataVerdict verdict;
};

double number(const std::string& text)
{
    const std::optional<double> v = platform::parseDouble(text);
    if (!v) throw Refusal{ControlDataVerdict::WrongInput};
    return *v;
}

int integer(const std::string& text)
{
    const std::optional<int> v = platform::parseInt(text);
    if (!v) throw Refusal{ControlDataVerdict::WrongInput};
    return *v;
}

double positive(double v)
{
    if (!(v > 0)) throw Refusal{ControlDataVerdict::WrongValue};
    return v;
}

int positive(int v)
{
    if (v <= 0) throw Refusal{ControlDataVerdict::WrongValue};
    return v;
}

// A tolerance typed as its decimal exponent; its power of ten must be a usable number
// (neither 0 nor infinite), or the solver would receive no tolerance at all. (A positive
// double keeps its sign and its finiteness in the saved document, so the checks of a
// positive value judge the saved form too.)
double powerOfTen(const std::string& text)
{
    const double v = std::pow(10.0, number(text));
    if (!(v > 0) || !std::isfinite(v)) throw Refusal{ControlDataVerdict::WrongValue};
    return v;
}

// The exponent shown for a tolerance: the shortest one whose power of ten the saved
// document holds as it holds `v`, so that OK stores again what it stored. The logarithm
// in fifteen digits alone would not do: below 2.2e-308 a double keeps fewer digits, and
// 10^-320 is held as 9.99988867182683E-321, whose logarithm reads -320.000004834948.
std::string exponentText(double v)
{
    const double exponent = std::log10(v);
    const double held = realAsSaved(v);
    for (int digits = 1; digits <= 15; ++digits) {
        const std::optional<double> shorter = platform::parseDouble(platform::format("%.*e", digits - 1, exponent));
        if (shorter && realAsSaved(std::pow(10.0, *shorter)) == held) return floatToStr(*shorter);
    }
    return floatToStr(exponent);
}

}  // namespace

std::string controlDataCaption(const Document& doc)
{
    return std::string("Control data : ") + (doc.g.named ? doc.g.name : "Untitled");
}

ControlDataFields controlDataFields(const RControlData& g)
{
    ControlDataFields f;
    f.from = floatToStr(g.TSTART);
    f.to = floatToStr(g.TEND);
    f.step = floatToStr(g.DELT);
    f.autoAdjust = g.autoStep;
    f.autoInterval = std::to_string(g.AUTODELT);
    f.outputInterval = std::to_string(g.IFIL);
    f.interval = g.TGRID_A > 0;
    f.intervalValue = floatToStr(std::fabs(g.TGRID_A));
    f.specifyTime = !g.TGRID_B.empty();
    for (const double t : g.TGRID_B) f.times.push_back(floatToStr(t));
    f.restart = g.RESTART != 0;
    f.fem = g.METHOD == 2;
    f.iterationLimit = std::to_string(g.LMAX);
    f.epsilon = exponentText(g.EPS);
    f.omega = floatToStr(g.OMEGA);
    f.deltaPhi = exponentText(g.DELP);
    f.outputLevel = std::to_string(g.IPRT);
    f.autoTolerance = exponentText(g.EPSDIF);
    f.mises = std::to_string(g.MISES);
    return f;
}

ControlDataEnabling controlDataEnabling(const ControlDataFields& f, const RControlData& g, bool timeSelected)
{
    ControlDataEnabling e;
    const bool timed = g.PARMT != 0;
    e.timeGroups = timed;
    e.from = timed && !f.restart;
    e.timeControls = timed;
    e.autoInterval = timed && f.autoAdjust;
    e.intervalValue = timed && f.interval;
    e.timeList = timed && f.specifyTime;
    e.add = f.specifyTime && !platform::trimBlanks(f.timeText).empty() && platform::parseDouble(f.timeText).has_value();
    e.remove = f.specifyTime && timeSelected;
    e.method = g.PARMX > 0 || g.PARMY > 0;
    return e;
}

std::optional<int> addOutputTime(ControlDataFields& f)
{
    const std::optional<double> v = platform::parseDouble(f.timeText);
    if (!v) return std::nullopt;
    size_t at = 0;
    while (at < f.times.size()) {
        const std::optional<double> row = platform::parseDouble(f.times[at]);
        if (row && *row > *v) break;
        ++at;
    }
    f.times.insert(f.times.begin() + long(at), f.timeText);
    f.timeText.clear();
    return int(at);
}

const char* controlDataMessage(ControlDataVerdict verdict)
{
    return verdict == ControlDataVerdict::WrongValue ? "wrong value !" : "wrong input !";
}

ControlDataVerdict applyControlData(Document& doc, const ControlDataFields& f)
{
    RControlData g = doc.g;
    try {
        g.TSTART = number(f.from);
        g.TEND = number(f.to);
        // A run of a problem in time starts at TSTART, unless it restarts from the time its
        // restart file holds; the saved document must keep a time range to run through.
        if (doc.g.PARMT != 0 && !f.restart && !(realAsSaved(g.TEND) > realAsSaved(g.TSTART)))
            throw Refusal{ControlDataVerdict::WrongValue};
        g.DELT = positive(number(f.step));
        g.AUTODELT = positive(integer(f.autoInterval));
        const double intervalValue = positive(number(f.intervalValue));
        std::vector<double> times;
        for (const std::string& t : f.times) times.push_back(number(t));
        g.IFIL = positive(integer(f.outputInterval));
        g.LMAX = integer(f.iterationLimit);
        g.EPS = powerOfTen(f.epsilon);
        g.OMEGA = number(f.omega);
        g.MISES = positive(integer(f.mises));
        g.DELP = powerOfTen(f.deltaPhi);
        g.IPRT = integer(f.outputLevel);
        g.EPSDIF = powerOfTen(f.autoTolerance);

        g.autoStep = f.autoAdjust;
        g.TGRID_A = f.interval ? intervalValue : -intervalValue;
        g.TGRID_B = f.specifyTime ? std::move(times) : std::vector<double>{};
        g.RESTART = f.restart ? 1 : 0;
        g.asciiOutput = 1;
        g.METHOD = f.fem ? 2 : 1;
    } catch (const Refusal& r) {
        return r.verdict;
    }
    doc.g = std::move(g);
    markDataChanged(doc);
    return ControlDataVerdict::Stored;
}

}  // namespace quav
