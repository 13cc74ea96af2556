/*
 * Lets ostream output land directly in a string's block. Characters go in at the put pointer until
 * it meets the block's end; overflow then asks the owner for room and stores the character that
 * did not fit.
 */
#include "text/dynstream.h"

#include "text/str.h"

dynstreambuf::dynstreambuf(str* owner_string) : owner(owner_string) {
    strrep* block = const_cast<strrep*>(owner->block());
    setp(nullptr, nullptr);
    rebind(block->chars(), block->capacity, block->length);
}

void dynstreambuf::rebind(char* chars, int32_t size, int32_t put_offset) {
    // setp moves the put pointer to the start, so the old offset is read first; the argument
    // counts only while no block is set.
    if (pbase()) put_offset = put_count();
    if (put_offset > size) put_offset = size;
    setp(chars, chars + size);
    pbump(put_offset);
}

char* dynstreambuf::grow() { return owner->reallocate(put_count(), 0); }

void dynstreambuf::set_put_position(int32_t offset) {
    char* start = pbase();
    char* end = epptr();
    setp(start, end);
    pbump(offset);
}

dynstreambuf::int_type dynstreambuf::overflow(int_type ch) {
    if (traits_type::eq_int_type(ch, traits_type::eof())) return traits_type::not_eof(ch);
    if (!pbase() && !grow()) return traits_type::eof();
    if (!pbase()) return traits_type::eof();
    if (pptr() == epptr() && !grow()) return traits_type::eof();
    if (pptr() < epptr()) {
        *pptr() = traits_type::to_char_type(ch);
        pbump(1);
        // Unsigned, so that byte 0xFF comes back as 255 and not as eof, -1.
        return static_cast<unsigned char>(ch);
    }
    return traits_type::eof();
}

dynstreambuf::pos_type dynstreambuf::seekoff(off_type offset, std::ios_base::seekdir dir, std::ios_base::openmode) {
    off_type size = epptr() - pbase();
    off_type target;
    if (dir == std::ios_base::end)
        target = size + offset;
    else if (dir == std::ios_base::beg)
        target = offset;
    else if (dir == std::ios_base::cur)
        target = offset + (pptr() ? pptr() - pbase() : 0);
    else
        return pos_type(off_type(-1));
    // A target equal to size is allowed: the next character then goes through overflow.
    if (target < 0 || target > size) return pos_type(off_type(-1));
    set_put_position(static_cast<int32_t>(target));
    return pos_type(target);
}

dynstreambuf::pos_type dynstreambuf::seekpos(pos_type pos, std::ios_base::openmode mode) {
    return seekoff(off_type(pos), std::ios_base::beg, mode);
}

// dynstreambase stands first among the bases, so buf is built before ostream takes its address.
dynstream::dynstream(str* owner) : dynstreambase(owner), std::ostream(&buf) {}
