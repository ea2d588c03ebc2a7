/*
 * Enters each panel tree item in the serial registry for its lifetime, so serials find live items
 * only.
 */
#include "manager/core/panelitem.h"

#include "manager/core/serialregistry.h"

CPanelItem::CPanelItem() : m_serial(SerialRegistry<CPanelItem>::Instance().Add(this)) {}

CPanelItem::~CPanelItem() {
    SerialRegistry<CPanelItem>::Instance().Remove(m_serial);
}

CPanelItem* CPanelItem::FromSerial(uint64_t serial) {
    return SerialRegistry<CPanelItem>::Instance().Find(serial);
}
