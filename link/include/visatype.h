/* The standard VISA data types. Only standard names live here, so that a program written against
 * the VISA C API builds against this library as it would against any other. */
#ifndef S11VISA_VISATYPE_H
#define S11VISA_VISATYPE_H

#include <stddef.h>
#include <stdint.h>

/* Calling conventions: on 64-bit Windows and everywhere else there is one; 32-bit Windows VISA
 * libraries use stdcall, with cdecl for the variadic functions. */
#if defined(_WIN32) && !defined(_WIN64)
#define _VI_FUNC __stdcall
#define _VI_FUNCC __cdecl
#define _VI_FUNCH __stdcall
#else
#define _VI_FUNC
#define _VI_FUNCC
#define _VI_FUNCH
#endif
#define _VI_PTR *
#define _VI_ERROR (-2147483647L - 1)

typedef uint64_t ViUInt64;
typedef int64_t ViInt64;
typedef uint32_t ViUInt32;
typedef int32_t ViInt32;
typedef uint16_t ViUInt16;
typedef int16_t ViInt16;
typedef uint8_t ViUInt8;
typedef int8_t ViInt8;
typedef char ViChar;
typedef unsigned char ViByte;
typedef void* ViAddr;
typedef const void* ViConstAddr;
typedef float ViReal32;
typedef double ViReal64;
typedef ViUInt16 ViBoolean;

typedef ViUInt64* ViPUInt64;
typedef ViInt64* ViPInt64;
typedef ViUInt32* ViPUInt32;
typedef ViInt32* ViPInt32;
typedef ViUInt16* ViPUInt16;
typedef ViInt16* ViPInt16;
typedef ViUInt8* ViPUInt8;
typedef ViInt8* ViPInt8;
typedef ViChar* ViPChar;
typedef ViByte* ViPByte;
typedef ViAddr* ViPAddr;
typedef ViReal32* ViPReal32;
typedef ViReal64* ViPReal64;
typedef ViBoolean* ViPBoolean;

typedef ViByte* ViBuf;
typedef ViByte* ViPBuf;
typedef const ViByte* ViConstBuf;
typedef ViChar* ViString;
typedef ViChar* ViPString;
typedef const ViChar* ViConstString;
typedef ViString ViRsrc;
typedef ViString ViPRsrc;
typedef ViConstString ViConstRsrc;
typedef ViString ViKeyId;
typedef ViString ViPKeyId;
typedef ViConstString ViConstKeyId;

typedef ViInt32 ViStatus;
typedef ViStatus* ViPStatus;
typedef ViUInt32 ViVersion;
typedef ViVersion* ViPVersion;
typedef ViUInt32 ViObject;
typedef ViObject* ViPObject;
typedef ViObject ViSession;
typedef ViSession* ViPSession;
typedef ViUInt32 ViAttr;
typedef ViUInt32 ViAccessMode;
typedef ViAccessMode* ViPAccessMode;
typedef ViUInt32 ViEventType;
typedef ViEventType* ViPEventType;
typedef ViUInt32 ViEventFilter;
typedef ViObject ViEvent;
typedef ViEvent* ViPEvent;
typedef ViObject ViFindList;
typedef ViFindList* ViPFindList;
typedef ViUInt32 ViJobId;
typedef ViJobId* ViPJobId;
/* Pointer-sized, so that an attribute can hold an address on 64-bit systems. */
typedef uintptr_t ViAttrState;
typedef void* ViPAttrState;
/* Bus addresses and sizes are as wide as a pointer; the ...64 forms always 64 bits. */
typedef uintptr_t ViBusAddress;
typedef uintptr_t ViBusSize;
typedef ViUInt64 ViBusAddress64;
typedef ViBusAddress* ViPBusAddress;
typedef ViBusSize* ViPBusSize;
typedef ViBusAddress64* ViPBusAddress64;
/* Arrays, as the move functions take them. */
typedef ViUInt8* ViAUInt8;
typedef ViUInt16* ViAUInt16;
typedef ViUInt32* ViAUInt32;
typedef ViUInt64* ViAUInt64;

typedef ViStatus(_VI_FUNCH* ViHndlr)(ViSession vi, ViEventType eventType, ViEvent event, ViAddr userHandle);

#define VI_NULL 0
#define VI_TRUE 1
#define VI_FALSE 0

#endif
