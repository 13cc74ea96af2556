// A compressed file that holds no archive lists as one member: the
// decompressed stream, whole.
#include "archive/stream_formats.h"

namespace {
// One member as long as the whole stream.
class SingleFormat : public StreamFormat {
public:
    SingleFormat(std::string n, int64_t t) : name(std::move(n)), mtime(t) {}
    StreamStep next(StreamReader& in, StreamEntry& e) override {
        if (given) return StreamStep::End;
        given = true;
        e.name = name;
        e.mtime = mtime;
        e.utf8 = false;
        e.header_at = 0;
        uint64_t before = in.position();
        while (in.skip(uint64_t{1} << 40)) {
        }
        e.original = e.stored = in.position() - before;
        return StreamStep::Entry;
    }

private:
    std::string name;
    int64_t mtime;
    bool given = false;
};
}  // namespace

std::unique_ptr<StreamFormat> make_single_format(std::string name, int64_t mtime) {
    return std::make_unique<SingleFormat>(std::move(name), mtime);
}
