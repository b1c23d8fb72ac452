// A small evaluation set-up for interpreter tests: one point with one of everything,
// a three-node field, and a log written to a temporary file.
#pragma once

#include "codebuilder.h"
#include "solver/code.h"
#include "solver/interpreter.h"

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace quav::solver::testing {

struct Machine {
    std::vector<double> u{1.5}, ux{2.0}, uy{3.0}, ut{4.0}, uxx{5.0}, uyy{6.0}, uxy{7.0};
    std::vector<double> sub{8.0}, inp{9.0}, tmp{10.0}, loc{11.0, 12.0}, res{-1.0};
    std::vector<double> cons;
    std::vector<double> x{0.0, 0.25, 0.75}, y{1.0, 1.0, 1.0}, values{1.5, 2.5, 3.5}, prm;
    std::vector<int> attributes{3, 0, 4}, neighbours{2, 1, 3};
    EvalPoint pt;
    EvalField field;
    EvalState st;
    int warnings = 0;
    RFile log;
    std::string logPath;
    std::string why;  // of the last failed build
    bool bound = false;  // run through a GroupRunner instead of calequ
    GroupRunner::Fusion fusion = GroupRunner::Fusion::On;  // of the GroupRunner
    int dispatches = 0;  // of the GroupRunner's last run
    int instructions = 0;  // of the last group run
    int node = 1;        // the point's node (0-based; the field has three)

    // `tag` tells apart the logs of machines that run side by side in one test.
    explicit Machine(const std::string& tag = "")
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "_" + info->name() + tag;
        for (char& ch : name)
            if (ch == '/') ch = '_';
        logPath = ::testing::TempDir() + "interpreter_" + name + ".log";
        log.name = logPath;
        StartFile(log, Encoding::Utf8, Eio::Write, false);
        st.log = &log;
        st.logOn = true;
        st.warnings = &warnings;
    }
    ~Machine() { EndFile(log); }

    CodeLimits limits() const { return CodeLimits{1, 1, 1, 1, int(cons.size()), 2}; }

    // Builds the code as group `group` (the others empty) and runs it at `node`.
    bool run(const CodeBuilder& code, int group = kGroupInitial)
    {
        std::array<int, 6> offsets{};
        for (int g = group; g <= 5; ++g) offsets[size_t(g)] = code.size();
        auto compiled = CompiledCode::build(code.bytes, offsets, limits(), &why);
        if (!compiled) return false;
        instructions = int(compiled->group(group).size());
        run(*compiled, group);
        return true;
    }

    void run(const CompiledCode& code, int group)
    {
        pt = EvalPoint{};
        pt.u = u.data();
        pt.ux = ux.data();
        pt.uy = uy.data();
        pt.ut = ut.data();
        pt.uxx = uxx.data();
        pt.uyy = uyy.data();
        pt.uxy = uxy.data();
        pt.sub = sub.data();
        pt.inp = inp.data();
        pt.tmp = tmp.data();
        pt.cons = cons.data();
        pt.loc = loc.data();
        pt.res = res.data();
        pt.t = 0.5;
        pt.dt = 0.125;
        pt.xp = x[1];
        pt.yp = y[1];
        pt.neighbours = neighbours;
        pt.node = node;
        field.nvar = 1;
        field.nnodes = 3;
        field.values = values;
        field.x = x;
        field.y = y;
        field.attributes = attributes;
        field.prm = prm;
        field.tend = 20.0;
        if (bound) {
            const GroupRunner runner(code, group, pt, field, fusion);
            dispatches = runner.dispatches();
            runner.run(pt, field, st);
        }
        else calequ(code, group, pt, field, st);
    }

    // Pushes the constants (1-based numbers), applies `then` and stores into residual 1.
    double eval(std::vector<double> constants, const std::function<void(CodeBuilder&)>& body,
                int group = kGroupInitial)
    {
        cons = std::move(constants);
        CodeBuilder c;
        body(c);
        c.store(bc::Residual, 1);
        EXPECT_TRUE(run(c, group)) << why;
        return res[0];
    }

    std::string logText()
    {
        EndFile(log);
        std::ifstream in(logPath, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
};

}  // namespace quav::solver::testing
