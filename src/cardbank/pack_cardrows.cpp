// pack_cardrows: build-time step that turns the card bank table (one row of
// 180 digits per line, card order) into the image the program carries: for
// every card, in card order, the bytes of a filled slot (one length byte,
// 180, then the 180 digits), 181 bytes per card and nothing else.
//
//   pack_cardrows <cards.txt> <cardrows.bin> <row count>
//
// The table is checked for its form (row count, 180 digits, numbers 01..75)
// so that a damaged file stops the build with a clear message; the finer
// rules of the rows are checked by the card bank tests.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int kRowDigits = 180;

int fail(const char *table, long line, const std::string &why)
{
    if (line > 0)
        std::fprintf(stderr, "%s:%ld: %s\n", table, line, why.c_str());
    else
        std::fprintf(stderr, "%s: %s\n", table, why.c_str());
    return 1;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <cards.txt> <cardrows.bin> <row count>\n", argv[0]);
        return 2;
    }
    const char *table = argv[1];
    const std::string out = argv[2];
    const long expectedRows = std::strtol(argv[3], nullptr, 10);

    std::FILE *in = std::fopen(table, "rb");
    if (!in)
        return fail(table, 0, "cannot open the card table");
    std::vector<unsigned char> image;
    image.reserve(std::size_t(expectedRows > 0 ? expectedRows : 0) * (kRowDigits + 1));

    std::string line;
    long lineNo = 0;
    int ch;
    bool more = true;
    while (more) {
        line.clear();
        while ((ch = std::fgetc(in)) != EOF && ch != '\n')
            line.push_back(char(ch));
        if (ch == EOF) {
            more = false;
            if (line.empty())
                break; // final newline, or empty file
        }
        ++lineNo;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.size() != kRowDigits)
            return std::fclose(in), fail(table, lineNo, "row has " + std::to_string(line.size()) + " characters, not 180");
        for (int i = 0; i < kRowDigits; i += 2) {
            const char a = line[i], b = line[i + 1];
            if (a < '0' || a > '9' || b < '0' || b > '9')
                return std::fclose(in), fail(table, lineNo, "character " + std::to_string(i + 1) + " or " + std::to_string(i + 2) + " is not a digit");
            const int n = (a - '0') * 10 + (b - '0');
            if (n < 1 || n > 75)
                return std::fclose(in), fail(table, lineNo, "number " + line.substr(i, 2) + " at character " + std::to_string(i + 1) + " is outside 01..75");
        }
        image.push_back(static_cast<unsigned char>(kRowDigits));
        image.insert(image.end(), line.begin(), line.end());
    }
    const bool readError = std::ferror(in);
    std::fclose(in);
    if (readError)
        return fail(table, 0, "read error");
    if (lineNo != expectedRows)
        return fail(table, 0, "holds " + std::to_string(lineNo) + " rows, not " + std::to_string(expectedRows));

    // Written beside the target and renamed, so a stopped build never leaves
    // a half image behind.
    const std::string tmp = out + ".tmp";
    std::FILE *f = std::fopen(tmp.c_str(), "wb");
    if (!f)
        return fail(tmp.c_str(), 0, "cannot create");
    bool ok = std::fwrite(image.data(), 1, image.size(), f) == image.size();
    ok = (std::fclose(f) == 0) && ok;
    if (!ok || std::rename(tmp.c_str(), out.c_str()) != 0) {
        std::remove(tmp.c_str());
        return fail(out.c_str(), 0, "cannot write");
    }
    return 0;
}
