#include "CKey.h"

CKey::CKey(int id, const char* name, CMicom* micom, int count, const KEY_INFO* table)
    : CDriverCommon(id, name, "BB_DEBUG_KEY", false) {
    (void)micom;
    m_count = count < 0 ? 0 : (count > kKeyTableRows ? kKeyTableRows : count);
    for (int i = 0; i < kKeyTableRows && table != nullptr; ++i) m_keys[i] = table[i];
    DrvDebug(0, "%s, ID:%d, Dbg:%d, Max:%d\n", GetName(), GetID(), m_debug.load(), m_count);
    Create();
}

CKey::~CKey() {
    DrvDebug(2, "~%s\n", GetName());
    Destroy();
}
