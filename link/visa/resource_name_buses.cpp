// Names of the interfaces other than TCPIP: GPIB, VXI and GPIB-VXI, ASRL, USB and PXI. The library
// drives none of them; it parses them so that a caller learns what a name means, and opening one
// says the resource is not present rather than that its name is wrong.
#include <cstdio>

#include "ascii.h"
#include "resource_name_fields.h"

namespace visa::rname {
namespace {

using ascii::equalsIgnoringCase;
using ascii::isDigit;

int hexDigitValue(char c) {
  if (isDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Appends "::" and text to the address being built.
class Address {
 public:
  explicit Address(char* out) : out_(out) { out_[0] = '\0'; }
  bool add(const char* text) {
    int n = std::snprintf(out_ + used_, kSize - used_, "%s%s", used_ ? "::" : "", text);
    if (n < 0 || static_cast<size_t>(n) >= kSize - used_) return false;
    used_ += static_cast<size_t>(n);
    return true;
  }
  bool addNumber(unsigned n) {
    char text[12];
    std::snprintf(text, sizeof text, "%u", n);
    return add(text);
  }

 private:
  static constexpr size_t kSize = sizeof(Resource::address);
  char* out_;
  size_t used_ = 0;
};

bool numberField(std::string_view text, unsigned max, Address& a) {
  unsigned n = 0;
  return parseNumber(text, max, n) && a.addNumber(n);
}

// A USB vendor or product id: "0x" and up to four hex digits, or decimal; written as 0xABCD.
bool usbIdField(std::string_view text, Address& a) {
  unsigned value = 0;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text.remove_prefix(2);
    if (text.size() > 4) return false;
    for (char c : text) {
      int digit = hexDigitValue(c);
      if (digit < 0) return false;
      value = value * 16 + static_cast<unsigned>(digit);
    }
  } else if (!parseNumber(text, 0xFFFF, value)) {
    return false;
  }
  char id[8];
  std::snprintf(id, sizeof id, "0x%04X", value);
  return a.add(id);
}

bool serialField(std::string_view text, Address& a) {
  if (text.size() > 64) return false;
  char serial[65];
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c <= ' ' || c >= 0x7F || c == ':') return false;
    serial[i] = static_cast<char>(c);
  }
  serial[text.size()] = '\0';
  return a.add(serial);
}

// A keyword followed by a number ("CHASSIS1"), the keyword in any case; written in capitals.
bool keywordNumberField(std::string_view text, const char* keyword, unsigned max, Address& a) {
  std::string_view k(keyword);
  unsigned n = 0;
  if (text.size() <= k.size() || !equalsIgnoringCase(text.substr(0, k.size()), k) ||
      !parseNumber(text.substr(k.size()), max, n))
    return false;
  char field[24];
  std::snprintf(field, sizeof field, "%s%u", keyword, n);
  return a.add(field);
}

// "bus-device[.function]".
bool pxiBusDeviceField(std::string_view text, Address& a) {
  size_t dash = text.find('-');
  size_t dot = text.find('.');
  if (dash == std::string_view::npos) return false;
  unsigned bus = 0, device = 0, function = 0;
  std::string_view deviceText = text.substr(dash + 1, dot == std::string_view::npos ? dot : dot - dash - 1);
  if (!parseNumber(text.substr(0, dash), 255, bus) || !parseNumber(deviceText, 31, device)) return false;
  if (dot != std::string_view::npos && !parseNumber(text.substr(dot + 1), 7, function)) return false;
  char field[24];
  if (dot == std::string_view::npos) std::snprintf(field, sizeof field, "%u-%u", bus, device);
  else std::snprintf(field, sizeof field, "%u-%u.%u", bus, device, function);
  return a.add(field);
}

bool gpib(const Fields& f, ResourceClass cls, Address& a) {
  if (cls == ResourceClass::Intfc) return f.count == 0;
  if (cls != ResourceClass::Instr || f.count < 1 || f.count > 2) return false;
  // Secondary address 0 is an address of its own: none is written when none is given.
  return numberField(f.item[0], 30, a) && (f.count == 1 || numberField(f.item[1], 30, a));
}

bool vxi(const Fields& f, ResourceClass cls, Address& a) {
  switch (cls) {
    case ResourceClass::Instr: return f.count == 1 && numberField(f.item[0], 255, a);
    case ResourceClass::Memacc: return f.count == 0;
    case ResourceClass::Backplane: return f.count == 0 || (f.count == 1 && numberField(f.item[0], 255, a));
    default: return false;
  }
}

bool usb(const Fields& f, ResourceClass cls, Address& a) {
  if ((cls != ResourceClass::Instr && cls != ResourceClass::Raw) || f.count < 3 || f.count > 4) return false;
  return usbIdField(f.item[0], a) && usbIdField(f.item[1], a) && serialField(f.item[2], a) &&
         (f.count == 3 || numberField(f.item[3], 255, a));
}

bool pxi(const Fields& f, ResourceClass cls, Address& a) {
  if (cls == ResourceClass::Memacc) return f.count == 0;
  if (cls == ResourceClass::Backplane) return f.count == 1 && numberField(f.item[0], 0xFFFF, a);
  if (cls != ResourceClass::Instr || f.count < 1) return false;
  if (f.count >= 2 && keywordNumberField(f.item[0], "CHASSIS", 0xFFFF, a))
    return f.count <= 3 && keywordNumberField(f.item[1], "SLOT", 0xFFFF, a) &&
           (f.count == 2 || keywordNumberField(f.item[2], "FUNC", 7, a));
  if (f.count == 1 && f.item[0].find('-') != std::string_view::npos) return pxiBusDeviceField(f.item[0], a);
  return f.count <= 2 && numberField(f.item[0], 31, a) && (f.count == 1 || numberField(f.item[1], 7, a));
}

}  // namespace

bool parseOtherInterface(std::string_view rest, Resource& out) {
  Fields f;
  if (!f.split(rest)) return false;
  ResourceClass cls = ResourceClass::Instr;
  f.takeClass(cls);  // INSTR may be left off
  out.kind = ResourceKind::Other;
  out.rsrcClass = cls;
  Address a(out.address);
  switch (out.interfaceType) {
    case InterfaceType::Gpib: return gpib(f, cls, a);
    case InterfaceType::Vxi:
    case InterfaceType::GpibVxi: return vxi(f, cls, a);
    case InterfaceType::Asrl: return cls == ResourceClass::Instr && f.count == 0;
    case InterfaceType::Usb: return usb(f, cls, a);
    case InterfaceType::Pxi: return pxi(f, cls, a);
    case InterfaceType::Tcpip: break;
  }
  return false;
}

}  // namespace visa::rname
