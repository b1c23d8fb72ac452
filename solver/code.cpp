/*
 * Verifies and decodes each of the five byte-code groups into Instr vectors. build checks a
 * group's byte range, then verifyGroup decodes it, resolves jump byte positions to instruction
 * indices through a byte-to-instruction map, and walks the jump graph to prove stack depths. Every
 * fault is thrown as a Fault holding a group-relative byte, and build catches it and turns it into
 * the why text.
 */
#include "solver/code.h"

#include "equations/bytecode.h"

#include <climits>

namespace quav::solver {

namespace bc = quav::bytecode;

std::string_view groupName(int group)
{
    // Each name is eight characters wide, and any number outside 1..5 gets eight blanks, so
    // columns line up.
    static constexpr std::array<std::string_view, 5> names{"assume  ", "preset  ", "sub var.", "initial ",
                                                           "equation"};
    return (group >= 1 && group <= 5) ? names[size_t(group - 1)] : std::string_view("        ");
}

namespace {

// Marks instructions that are not jumps; a real target is a position within int range plus or
// minus an int distance, so it can never equal LLONG_MIN.
constexpr long long kNoJump = LLONG_MIN;

std::string trimmed(std::string_view name)
{
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    return std::string(name);
}

struct Fault {
    size_t at;  // 0-based byte of the instruction
    std::string what;
};

// Where a push of class `cls` reads, and how many elements the class has.
bool pushSource(int cls, const CodeLimits& L, Instr::Source& src, int& count)
{
    // Several derivative classes share one source: StateX2 and StateY0 read UXX, StateX0 and
    // StateY2 read UYY, and StateX1, StateY1 and StateXY read UXY.
    switch (cls) {
    case bc::State: src = Instr::U; count = L.nvar; return true;
    case bc::StateT: src = Instr::UT; count = L.nvar; return true;
    case bc::StateX: src = Instr::UX; count = L.nvar; return true;
    case bc::StateY: src = Instr::UY; count = L.nvar; return true;
    case bc::StateX2: case bc::StateY0: src = Instr::UXX; count = L.nvar; return true;
    case bc::StateX0: case bc::StateY2: src = Instr::UYY; count = L.nvar; return true;
    case bc::StateX1: case bc::StateY1: case bc::StateXY: src = Instr::UXY; count = L.nvar; return true;
    case bc::Sub: src = Instr::SUB; count = L.nsub; return true;
    case bc::Input: src = Instr::INP; count = L.ninp; return true;
    case bc::Temporary: src = Instr::TMP; count = L.ntemp; return true;
    case bc::Constant: src = Instr::CONS; count = L.ncons; return true;
    case bc::Local: src = Instr::LOC; count = L.nsym; return true;
    default: return false;
    }
}

bool storeTarget(int cls, const CodeLimits& L, Instr::Target& t, int& count)
{
    switch (cls) {
    case bc::State: t = Instr::TU; count = L.nvar; return true;
    case bc::Sub: t = Instr::TSUB; count = L.nsub; return true;
    case bc::Input: t = Instr::TINP; count = L.ninp; return true;
    case bc::Temporary: t = Instr::TTMP; count = L.ntemp; return true;
    case bc::Local: t = Instr::TLOC; count = L.nsym; return true;
    case bc::Residual: t = Instr::TRES; count = L.nvar; return true;
    default: return false;
    }
}

std::string elementFault(int n, int count)
{
    return "element " + std::to_string(n) + " of a class with " + std::to_string(count) + " elements";
}

// First pass: bytes to instructions. Jump targets are left as byte positions (in
// `byteTargets`, -1 for other instructions) and `starts` maps each instruction's first
// byte to its index.
void decode(std::span<const std::int8_t> code, const CodeLimits& L, std::vector<Instr>& out,
            std::vector<long long>& byteTargets, std::vector<int>& starts)
{
    // There is one slot per byte plus one for the group's end, so a jump to the end resolves to
    // out.size(); bytes inside an instruction stay -1.
    starts.assign(code.size() + 1, -1);
    out.reserve(code.size() / 2 + 1);
    byteTargets.reserve(code.size() / 2 + 1);
    size_t p = 0;
    while (p < code.size()) {
        const size_t at = p;
        const int op = code[p++];
        starts[at] = int(out.size());
        // Reads an operand and advances p; a truncated or malformed operand throws at the
        // instruction's first byte.
        const auto operand = [&](const char* what) {
            int v = 0;
            if (!bc::decodeOperand(code, p, v)) throw Fault{at, std::string("incomplete or malformed ") + what};
            return v;
        };
        Instr in{};
        long long jumpTo = kNoJump;
        if (bc::isPushClass(op)) {
            const int n = operand("operand");
            in.kind = Instr::Push;
            if (op == bc::Time || op == bc::CoordX || op == bc::CoordY) {
                in.sel = Instr::SCALAR;
                // index holds the opcode's distance from Time, which tells the three scalar pushes
                // apart.
                in.index = op - bc::Time;
            } else {
                Instr::Source src{};
                int count = 0;
                // The result is ignored, but a push class with no source here leaves count at 0,
                // so the range check below refuses every element.
                pushSource(op, L, src, count);
                if (n < 1 || n > count) throw Fault{at, "push of " + elementFault(n, count)};
                in.sel = src;
                // Elements are 1-based in the byte code and stored 0-based: operand 3 of a class
                // with 5 elements becomes index 2.
                in.index = n - 1;
            }
        } else if (bc::isOperator(op)) {
            // Operator opcodes map onto Kind by offset, so opcode Add+k becomes Kind Add+k.
            in.kind = Instr::Kind(Instr::Add + (op - bc::Add));
        } else if (op == bc::Call) {
            const int f = operand("built-in number");
            if (bc::builtinArgs(f) < 0) throw Fault{at, "unknown built-in " + std::to_string(f)};
            in.kind = Instr::Call;
            in.sel = std::uint8_t(f);
        } else if (op >= bc::Jump && op <= bc::JumpBackIfFalse) {
            const long long d = operand("jump distance");
            const long long s = (long long)p;
            // Distances count from the byte after the operand, and the Back forms subtract. For
            // example, if p is 12 after a JumpBack's operand, distance 12 lands on byte 0.
            jumpTo = (op == bc::Jump || op == bc::JumpIfFalse) ? s + d : s - d;
            in.kind = (op == bc::Jump || op == bc::JumpBack) ? Instr::Jump : Instr::JumpIfFalse;
        } else if (op == bc::Store) {
            if (p >= code.size()) throw Fault{at, "store without its class"};
            const int cls = code[p++];
            const int n = operand("store operand");
            Instr::Target t{};
            int count = 0;
            if (storeTarget(cls, L, t, count)) {
                if (n < 1 || n > count) throw Fault{at, "store into " + elementFault(n, count)};
                in.kind = Instr::Store;
                in.sel = t;
                in.index = n - 1;
            } else {
                // The element operand is still consumed, so decoding stays aligned, but its value
                // is not range-checked.
                in.kind = Instr::Discard;
            }
        } else if (op == bc::Print) {
            in.kind = Instr::Print;
        } else if (op == bc::Shift) {
            in.kind = Instr::Shift;
        } else {
            throw Fault{at, "unknown opcode " + std::to_string(op)};
        }
        // next is relative to the group's start, because code is the group's subspan.
        in.next = int(p);
        out.push_back(in);
        byteTargets.push_back(jumpTo);
    }
    starts[code.size()] = int(out.size());
}

// Values an instruction pops and pushes.
void stackEffect(const Instr& in, int& pops, int& pushes)
{
    switch (in.kind) {
    case Instr::Push: pops = 0; pushes = 1; return;
    case Instr::Call: pops = bc::builtinArgs(in.sel); pushes = 1; return;
    case Instr::Jump: pops = 0; pushes = 0; return;
    case Instr::JumpIfFalse:
    case Instr::Store:
    case Instr::Discard:
    case Instr::Print:
    case Instr::Shift: pops = 1; pushes = 0; return;
    default: pops = 2; pushes = 1; return;  // operators
    }
}

void verifyGroup(std::span<const std::int8_t> code, const CodeLimits& L, std::vector<Instr>& out)
{
    std::vector<long long> byteTargets;
    std::vector<int> starts;
    decode(code, L, out, byteTargets, starts);
    const int n = int(out.size());
    // Recovers an instruction's first byte from the previous instruction's next, so a fault can
    // name its byte without storing a start for each instruction.
    const auto startOf = [&](int i) { return size_t(i == 0 ? 0 : out[size_t(i - 1)].next); };

    for (int i = 0; i < n; ++i) {
        const long long to = byteTargets[size_t(i)];
        if (to == kNoJump) continue;
        if (to < 0 || to > (long long)code.size()) throw Fault{startOf(i), "jump outside its group"};
        const int target = starts[size_t(to)];
        // A target equal to code.size() is allowed and ends the group; any byte that does not
        // begin an instruction, such as an operand byte, maps to -1.
        if (target < 0) throw Fault{startOf(i), "jump into the middle of an instruction"};
        out[size_t(i)].target = target;
    }

    // Stack depth along every path; paths that meet must agree.
    std::vector<int> depth(size_t(n) + 1, -1);
    std::vector<int> work;
    // Records the depth on first arrival and queues the instruction, so each instruction is
    // processed once. A later arrival must bring the same depth. Reaching n ends the path without
    // a check.
    const auto reach = [&](int from, int to, int d) {
        if (to >= n) return;
        if (depth[size_t(to)] < 0) {
            depth[size_t(to)] = d;
            work.push_back(to);
        } else if (depth[size_t(to)] != d) {
            throw Fault{startOf(from), "stack depth differs where paths meet"};
        }
    };
    if (n > 0) {
        depth[0] = 0;
        work.push_back(0);
    }
    while (!work.empty()) {
        const int i = work.back();
        work.pop_back();
        const Instr& in = out[size_t(i)];
        int pops = 0, pushes = 0;
        stackEffect(in, pops, pushes);
        const int d = depth[size_t(i)];
        if (d < pops) throw Fault{startOf(i), "stack underflow"};
        const int after = d - pops + pushes;
        // For example, at depth kStackSize a Push would exceed the limit and fails.
        if (after > bc::kStackSize) throw Fault{startOf(i), "more than 100 values on the stack"};
        // An unconditional jump has no fall-through; a conditional one continues both at i+1 and
        // at its target with the popped depth.
        if (in.kind == Instr::Jump) {
            reach(i, in.target, after);
        } else {
            reach(i, i + 1, after);
            if (in.kind == Instr::JumpIfFalse) reach(i, in.target, after);
        }
    }
}

}  // namespace

std::optional<CompiledCode> CompiledCode::build(std::span<const std::int8_t> bytes, const std::array<int, 6>& offsets,
                                                const CodeLimits& limits, std::string* why)
{
    CompiledCode c;
    c.limits_ = limits;
    for (int g = 1; g <= 5; ++g) {
        const int begin = offsets[size_t(g - 1)], end = offsets[size_t(g)];
        // Offsets must be non-decreasing and lie inside bytes; an empty group (begin == end)
        // passes.
        if (begin < 0 || end < begin || size_t(end) > bytes.size()) {
            if (why) *why = "code group " + trimmed(groupName(g)) + " lies outside the code";
            return std::nullopt;
        }
        try {
            verifyGroup(bytes.subspan(size_t(begin), size_t(end - begin)), limits, c.groups_[size_t(g - 1)]);
            // Sets one bit per Instr::Source pushed; for example, pushes from U and SCALAR set
            // bits 0 and 12.
            for (const Instr& in : c.groups_[size_t(g - 1)])
                if (in.kind == Instr::Push) c.reads_[size_t(g - 1)] |= 1u << in.sel;
        } catch (const Fault& f) {
            if (why)
                *why = "code group " + trimmed(groupName(g)) + ", byte " + std::to_string(f.at + 1) + ": " + f.what;
            return std::nullopt;
        }
    }
    return c;
}

}  // namespace quav::solver
