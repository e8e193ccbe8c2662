// Cross-check of OXANumber against an independent decimal implementation:
// Python's decimal module, with the same precision, scale and rounding (half
// away from zero, ROUND_HALF_UP), over a few thousand generated operands.
#include "OXANumber.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Reads "op L S left L2 S2 right" lines; writes the expected text, "ERR" for
// an overflow, or the order (-1, 0, 1) for the comparison "c".
char const kReferenceScript[] = R"PY(
import sys
from decimal import Decimal, localcontext, ROUND_HALF_UP, ROUND_DOWN

def text(d):
    if d == 0:
        return "0"
    s = format(d, "f")
    if "." in s:
        s = s.rstrip("0").rstrip(".")
    return s

def rounded(d, scale):
    return d.quantize(Decimal(1).scaleb(-scale), rounding=ROUND_HALF_UP)

def checked(d, length, scale):
    return text(d) if abs(d) < Decimal(10) ** (length - scale) else "ERR"

with localcontext() as ctx:
    ctx.prec = 500
    ctx.Emax = 10000
    ctx.Emin = -10000
    out = []
    for line in open(sys.argv[1]):
        op, L, S, a, L2, S2, b = line.split()
        L, S = int(L), int(S)
        A, B = Decimal(a), Decimal(b)
        if op == "r":
            out.append(checked(rounded(A, S), L, S))
        elif op == "c":
            out.append(str((A > B) - (A < B)))
        elif op in "+-":
            signed = B if op == "+" else -B
            if B == 0:
                out.append(text(A))
            elif A == 0:
                out.append(text(signed))
            else:
                out.append(checked(rounded(A + signed, S), L, S))
        elif op == "*":
            out.append("0" if A == 0 or B == 0 else checked(rounded(A * B, S), L, S))
        elif op == "/":
            if A == 0:
                out.append("0")
            else:
                ctx.rounding = ROUND_DOWN
                quotient = (A / B).quantize(Decimal(1).scaleb(-(S + 1)))
                ctx.rounding = ROUND_HALF_UP
                out.append(checked(rounded(quotient, S), L, S))
        elif op in "q%":
            if A == 0:
                out.append("0")
                continue
            quotient = A // B
            if abs(quotient) >= Decimal(10) ** (L - S):
                out.append("ERR")
            elif op == "q":
                out.append(text(quotient))
            elif quotient == 0:
                out.append(text(A))
            else:
                raise_by = A.adjusted() - B.adjusted()
                scale = S
                if raise_by > 0:
                    scale = S + raise_by if L + raise_by <= 100 else 100 - (L - S)
                remainder = A % B
                if remainder.as_tuple().exponent < -scale:
                    remainder = rounded(remainder, scale)
                out.append(text(remainder))
    open(sys.argv[2], "w").write("\n".join(out) + "\n")
)PY";

// The text must be a non-empty decimal without blanks: the same characters go to an OXANumber
// constructor and, as one field of a line, to the Python script.
struct Operand {
    int length;
    int scale;
    std::string text;
};

// Holds one random engine that every draw advances, so adding, removing or reordering a draw
// changes all the cases after it.
class Generator {
public:
    explicit Generator(unsigned seed_i) : myEngine(seed_i) {}

    // Both bounds are included, and low_i must not exceed high_i.
    int Uniform(int low_i, int high_i) { return std::uniform_int_distribution<int>(low_i, high_i)(myEngine); }

    // Mostly the default precision and scale, else any valid pair.
    void PrecisionAndScale(int& length_o, int& scale_o)
    {
        if (Uniform(0, 1) == 0) {
            length_o = OXANumber::DefaultLength;
            scale_o = OXANumber::DefaultScale;
        } else {
            length_o = Uniform(1, 100);
            // The scale may equal the length, which leaves no integer room: a (5,5) number holds
            // only values below 1.
            scale_o = Uniform(0, length_o);
        }
    }

    // Digits that fit the given room and scale; short amounts are the common
    // case, full-width values the occasional one.
    std::string Value(int room_i, int scale_i, int extraFraction_i = 0)
    {
        // One time in four the upper bound is the whole room, otherwise at most 6. With a room of
        // 30, the count is drawn from 0 to 30 or from 0 to 6.
        int integerDigits = Uniform(0, Uniform(0, 3) == 0 ? room_i : std::min(room_i, 6));
        // The extra digits come into play only in the one-in-four wide draw: scale 8 with 4 extra
        // allows up to 12 digits there, otherwise up to 4.
        int fractionDigits = Uniform(0, Uniform(0, 3) == 0 ? scale_i + extraFraction_i : std::min(scale_i, 4));
        std::string text = Uniform(0, 2) == 0 ? "-" : "";
        // Without integer digits the text still starts with a zero, as in "0.25"; the sign is
        // drawn separately, so "-0" occurs too.
        if (integerDigits == 0)
            text += "0";
        // A first digit of 1 to 9 keeps leading zeros out, so the drawn count is the true width of
        // the integer part.
        for (int i = 0; i < integerDigits; ++i)
            text += static_cast<char>('0' + (i == 0 ? Uniform(1, 9) : Uniform(0, 9)));
        if (fractionDigits > 0) {
            text += ".";
            for (int i = 0; i < fractionDigits; ++i)
                text += static_cast<char>('0' + Uniform(0, 9));
        }
        return text;
    }

    Operand Make(bool nonzero_i)
    {
        Operand operand;
        PrecisionAndScale(operand.length, operand.scale);
        // Draws again until some digit is not zero, since a zero divisor makes Python's decimal
        // raise an exception and would end the whole script. "0.00" is rejected, "0.01" accepted.
        do {
            operand.text = Value(operand.length - operand.scale, operand.scale);
        } while (nonzero_i && operand.text.find_first_of("123456789") == std::string::npos);
        return operand;
    }

private:
    std::mt19937 myEngine;
};

struct Case {
    char op;
    Operand left;
    Operand right;
};

// Debian's interpreter when present: a version manager's shim costs seconds.
std::string Python()
{
    if (access("/usr/bin/python3", X_OK) == 0)
        return "/usr/bin/python3";
    return "python3";
}

bool HavePython()
{
    // The status is 0 only if the interpreter starts and the import succeeds; its output is
    // discarded so that a skipped test stays quiet.
    return std::system((Python() + " -c 'import decimal' >/dev/null 2>&1").c_str()) == 0;
}

// Standard error goes to a file while the operations run, so that each
// operation's messages can be told apart by the file's growth.
class StderrToFile {
public:
    explicit StderrToFile(std::string const& path_i)
    {
        // Text still buffered belongs to the old target and must leave before descriptor 2 is
        // switched.
        std::fflush(stderr);
        mySaved = dup(2);
        myFile = std::fopen(path_i.c_str(), "w");
        dup2(fileno(myFile), 2);
    }
    ~StderrToFile()
    {
        // Flushes while descriptor 2 still leads to the file, then restores the saved one; the
        // other way round, captured messages would reach the real standard error.
        std::fflush(stderr);
        dup2(mySaved, 2);
        close(mySaved);
        std::fclose(myFile);
    }
    // Measures whatever descriptor 2 leads to, so the result is the capture file's size only while
    // this object lives. The flush makes buffered messages count.
    long Size()
    {
        std::fflush(stderr);
        struct stat status;
        fstat(2, &status);
        return static_cast<long>(status.st_size);
    }

private:
    int mySaved;
    std::FILE* myFile;
};

} // namespace

TEST(OXANumberReference, AgreesWithPythonDecimal)
{
    if (!HavePython())
        GTEST_SKIP() << "python3 with the decimal module is not available";
    // A writable array, because mkdtemp replaces the X characters in place.
    char folderTemplate[] = "/tmp/oxa-number-XXXXXX";
    char* folder = mkdtemp(folderTemplate);
    ASSERT_NE(nullptr, folder);
    std::string base(folder);

    Generator generator(20240613u);
    std::vector<Case> cases;
    char const kOperations[] = {'r', 'c', '+', '-', '*', '/', 'q', '%'};
    for (int i = 0; i < 4000; ++i) {
        Case c;
        // Cycles through the eight operations, giving 500 cases of each.
        c.op = kOperations[i % (sizeof kOperations)];
        bool divides = c.op == '/' || c.op == 'q' || c.op == '%';
        c.left = generator.Make(false);
        c.right = generator.Make(divides);
        if (c.op == 'r') // a text with digits past the scale, maybe past the room
            c.right.text = generator.Value(c.left.length - c.left.scale + 1, c.left.scale, 4);
        // For a left pair of (10,2) the text may have 9 integer digits where 8 fit, and 6 fraction
        // digits where 2 are kept, so both overflow and rounding occur.
        cases.push_back(c);
    }

    {
        // The enclosing block closes both streams, so the files are complete before Python opens
        // them.
        std::ofstream script(base + "/reference.py");
        script << kReferenceScript;
        std::ofstream input(base + "/cases.txt");
        for (Case const& c : cases) {
            // For "r" the text read under the left pair is the right operand.
            std::string const& left = c.op == 'r' ? c.right.text : c.left.text;
            input << c.op << ' ' << c.left.length << ' ' << c.left.scale << ' ' << left << ' ' << c.right.length
                  << ' ' << c.right.scale << ' ' << c.right.text << '\n';
        }
    }
    std::string command = Python() + " " + base + "/reference.py " + base + "/cases.txt " + base + "/expected.txt";
    ASSERT_EQ(0, std::system(command.c_str()));
    std::vector<std::string> expected;
    {
        std::ifstream results(base + "/expected.txt");
        std::string line;
        while (std::getline(results, line))
            expected.push_back(line);
    }
    // Results are matched to cases by position alone, so the script must write exactly one line
    // per case.
    ASSERT_EQ(cases.size(), expected.size());

    std::vector<std::string> mismatches;
    {
        StderrToFile capture(base + "/stderr.txt");
        for (size_t i = 0; i < cases.size(); ++i) {
            Case const& c = cases[i];
            OXANumber number(c.left.length, c.left.scale, c.left.text.c_str());
            OXANumber operand(c.right.length, c.right.scale, c.right.text.c_str());
            // Taken after both operands are built: a message from their construction, such as an
            // "r" text too wide for the right pair, must not count against the operation.
            long before = capture.Size();
            std::string actual;
            switch (c.op) {
            case 'r': number.AssignString(c.right.text.c_str()); break;
            case 'c': actual = std::to_string(number.CompareValue(operand)); break;
            // With a zero on the left the script expects the right value unrounded: 0 in (10,2)
            // plus 1.125 gives 1.125, not 1.13.
            case '+': number += operand; break;
            case '-': number -= operand; break;
            case '*': number *= operand; break;
            // The script cuts the quotient one digit past the left scale, then rounds: at scale 2,
            // 2/3 becomes 0.666 and then 0.67.
            case '/': number /= operand; break;
            // The expected quotient is cut toward zero, so -7 by 2 gives -3.
            case 'q': number.DivideNoRemainder(operand); break;
            case '%': number %= operand; break;
            }
            // Any growth of the file counts as a failure; the value left in the number is then not
            // compared.
            bool failed = capture.Size() != before;
            if (c.op != 'c')
                actual = failed ? "ERR" : number.GetStringRepresentation().GetCStringAccess();
            if (actual != expected[i]) {
                std::ostringstream line;
                line << c.left.text << " (" << c.left.length << "," << c.left.scale << ") " << c.op << " "
                     << c.right.text << " (" << c.right.length << "," << c.right.scale << "): got " << actual
                     << ", expected " << expected[i];
                mismatches.push_back(line.str());
            }
        }
    }
    // Prints at most 20 mismatches; the check below still reports their full number.
    for (size_t i = 0; i < mismatches.size() && i < 20; ++i)
        ADD_FAILURE() << mismatches[i];
    EXPECT_EQ(0u, mismatches.size());

    // rmdir removes only an empty folder, so each file created there must be listed here.
    for (char const* name : {"reference.py", "cases.txt", "expected.txt", "stderr.txt"})
        std::remove((base + "/" + name).c_str());
    rmdir(folder);
}
