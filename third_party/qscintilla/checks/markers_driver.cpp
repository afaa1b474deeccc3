// Drives the control's per-line markers (LineMarkers) through random inserts and removals
// of lines and random marker changes, printing every answer they give after each step.
// check-markers.sh builds it twice, with the control's own PerLine.cpp and with the
// patched one, and compares the output: the patch must change nothing but the cost.
#include <cstddef>
#include <cassert>
#include <cstring>
#include <stdexcept>
#include <vector>
#include <forward_list>
#include <algorithm>
#include <memory>
#include <cstdio>
#include <random>
#include "Platform.h"
#include "Scintilla.h"
#include "Position.h"
#include "SplitVector.h"
#include "Partitioning.h"
#include "CellBuffer.h"
#include "PerLine.h"
using namespace Scintilla;
int main(int argc, char** argv) {
    std::mt19937 rng(atoi(argv[1]));
    LineMarkers m;
    long lines = 1 + rng() % 50;
    std::vector<int> handles;
    for (int step = 0; step < 3000; ++step) {
        int op = rng() % 10;
        long line = lines ? rng() % (lines + 1) : 0;
        switch (op) {
        case 0: case 1: { int h = m.AddMark(line, rng() % 4, lines); printf("add %ld %d\n", line, h); if (h > 0) handles.push_back(h); break; }
        case 2: m.InsertLine(line); ++lines; printf("ins %ld\n", line); break;
        case 3: if (lines > 1 && line < lines) { m.RemoveLine(line); --lines; printf("rem %ld\n", line);} break;
        case 4: printf("del %ld %d\n", line, m.DeleteMark(line, (int)(rng() % 5) - 1, rng() % 2)); break;
        case 5: if (!handles.empty()) { int h = handles[rng() % handles.size()]; printf("lfh %d %ld\n", h, (long)m.LineFromHandle(h)); m.DeleteMarkFromHandle(h);} break;
        case 6: {
            // What Document::DeleteAllMarks does: the patched markers do it themselves.
            const int number = (int)(rng() % 5) - 1;
            bool changed = false;
#ifdef PATCHED
            changed = m.DeleteAllMarks(number);
#else
            for (long l = 0; l < lines; ++l)
                changed = m.DeleteMark(l, number, true) || changed;
#endif
            printf("delall %d %d\n", number, changed);
            break;
        }
        case 7: if (rng() % 50 == 0) { m.Init(); printf("init\n"); } break;
        default: break;
        }
        for (long l = 0; l < lines + 2; ++l) printf("%d ", m.MarkValue(l));
        printf("| next %ld %ld\n", (long)m.MarkerNext(line, 1), (long)m.MarkerNext(0, 0xf));
    }
}
// Asserts of the control end the run: the driver must stay within what the control allows.
void Scintilla::Platform::Assert(const char* c, const char* file, int line) { fprintf(stderr, "ASSERT %s %s:%d\n", c, file, line); abort(); }
