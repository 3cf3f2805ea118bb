/*
 * These tests fix the text rules of String and StringBuffer: equality by content, one shared
 * object per interned text, and exact buffer growth. Buffers are filled through the append calls,
 * then checked by length, capacity and terminated text.
 */
#include <gtest/gtest.h>

#include <climits>

#include "runtime/String.h"
#include "runtime/StringBuffer.h"

namespace {

TEST(String, Equality) {
    Ref<String> a = String::fromCString("tank");
    Ref<String> b = String::fromCString("tank");
    Ref<String> c = String::fromCString("Tank");
    EXPECT_TRUE(a->equals(a.get()));
    EXPECT_TRUE(a->equals(b.get()));
    EXPECT_FALSE(a->equals(c.get())); // case-sensitive
    EXPECT_FALSE(a->equals(nullptr));
    // The free function accepts null on the left, where a member call would be undefined.
    EXPECT_FALSE(equals(nullptr, a.get()));
}

TEST(String, InternGivesOneObjectPerTextThatNeverDies) {
    String* first = intern("Sherman");
    static const char other[] = "Sherman"; // same text, other storage
    String* second = intern(other);
    EXPECT_EQ(first, second);
    EXPECT_GE(first->count(), 1);
    { Ref<String> held(first); }
    // Dropping the temporary Ref must not reach zero, so interning keeps a reference of its own.
    EXPECT_GE(first->count(), 1);
    EXPECT_STREQ(first->text, "Sherman");
}

TEST(StringBuffer, GrowsExactlyAsSpecified) {
    Ref<StringBuffer> b(new StringBuffer());
    EXPECT_EQ(b->capacity, 10);
    for (int i = 0; i < 10; ++i) b->appendChar('x');
    EXPECT_EQ(b->capacity, 10);
    b->appendChar('y');
    // The new capacity is the needed length plus 10: 11 + 10 = 21.
    EXPECT_EQ(b->capacity, 21);
    EXPECT_EQ(b->length, 11);
    EXPECT_STREQ(b->chars(), "xxxxxxxxxxy");

    Ref<StringBuffer> c(new StringBuffer());
    c->appendCString("abc");
    c->appendCString("0123456789"); // 13 > 10: grows to 3 + 10 + 10
    EXPECT_EQ(c->capacity, 23);
    EXPECT_STREQ(c->chars(), "abc0123456789");
}

TEST(StringBuffer, AppendsIntegersAndStrings) {
    struct Case {
        int32_t v;
        const char* text;
    };
    // INT32_MIN has no positive int32_t counterpart, so plain negation before printing digits
    // would overflow.
    for (Case c : {Case{0, "0"}, Case{42, "42"}, Case{-7, "-7"}, Case{INT32_MIN, "-2147483648"},
                   Case{INT32_MAX, "2147483647"}}) {
        Ref<StringBuffer> b(new StringBuffer());
        b->appendInt(c.v);
        EXPECT_STREQ(b->chars(), c.text);
    }
    Ref<StringBuffer> b(new StringBuffer());
    b->appendString(String::fromCString(""));
    EXPECT_EQ(b->length, 0);
    Ref<String> empty = b->toString();
    ASSERT_TRUE(empty);
    EXPECT_STREQ(empty->text, "");
    b->appendCString("abc");
    b->clear();
    EXPECT_EQ(b->length, 0);
    // Three characters never outgrew the initial 10, so this does not show what clearing does to a
    // grown buffer.
    EXPECT_EQ(b->capacity, 10);
    EXPECT_STREQ(b->chars(), "");
}

} // namespace
