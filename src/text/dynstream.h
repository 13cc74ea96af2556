// An output stream that writes straight into a string's storage block and
// grows the block as it fills.
#pragma once

#include <cstdint>
#include <ios>
#include <ostream>
#include <streambuf>

class str;

class dynstreambuf : public std::streambuf {
public:
    explicit dynstreambuf(str* owner);
    ~dynstreambuf() override = default;

    // Points the buffer at a (new) block; a buffer already set keeps its place.
    void rebind(char* chars, int32_t size, int32_t put_offset);
    char* grow();
    void set_put_position(int32_t offset);
    int32_t put_count() const { return static_cast<int32_t>(pptr() - pbase()); }
    void set_owner(str* s) { owner = s; }

protected:
    int_type overflow(int_type ch) override;
    pos_type seekoff(off_type offset, std::ios_base::seekdir dir, std::ios_base::openmode mode) override;
    pos_type seekpos(pos_type pos, std::ios_base::openmode mode) override;
    int sync() override { return 0; }

private:
    str* owner;
};

class dynstreambase : public virtual std::ios {
public:
    explicit dynstreambase(str* owner) : buf(owner) {}
    virtual ~dynstreambase() = default;

protected:
    dynstreambuf buf;
};

class dynstream : public dynstreambase, public std::ostream {
public:
    explicit dynstream(str* owner);
    ~dynstream() override = default;

    dynstreambuf& buffer() { return buf; }
    int32_t put_count() const { return buf.put_count(); }
};
