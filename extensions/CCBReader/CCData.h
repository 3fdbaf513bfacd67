// CCData: an owned copy of a file's bytes, handed from the code that read the
// file to the code that parses it (the builder reader, the UI reader, the
// armature loader's thread).
#pragma once

#include "cocoa/CCObject.h"

namespace engine::extension {

class CCData : public CCObject {
public:
    // Copies size bytes; the source stays the caller's. There is no create:
    // whoever makes one with new releases it.
    CCData(unsigned char* bytes, unsigned long size);
    CCData(const CCData&) = delete;
    CCData& operator=(const CCData&) = delete;
    ~CCData() override;

    unsigned char* getBytes() { return m_pBytes; }
    unsigned long getSize() const { return m_nSize; }

private:
    unsigned char* m_pBytes;
    unsigned long m_nSize;
};

} // namespace engine::extension
