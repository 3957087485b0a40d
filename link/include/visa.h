/* The standard VISA C API as this library implements it: LAN instruments over raw TCP sockets
 * (TCPIP::host::port::SOCKET) and VXI-11 (TCPIP::host[::device]::INSTR). Only standard names,
 * types and values live here, so that a program builds the same against a vendor's VISA library,
 * and s11sweep can be linked with one instead of ours. */
#ifndef S11VISA_VISA_H
#define S11VISA_VISA_H

#include <stdarg.h>

#include "visatype.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Major version in the top 12 bits, minor in the next 12, sub-minor in the low 8: 0x005, 0x008 and
   0x00 make 5.8.0. */
#define VI_SPEC_VERSION 0x00500800UL

/* Completion codes and warnings. */
#define VI_SUCCESS ((ViStatus)0x00000000L)
/* The 0x3FFF codes are positive as a signed ViStatus. A call that returns one has succeeded, so
   callers compare with >= VI_SUCCESS and not ==. */
#define VI_SUCCESS_EVENT_EN ((ViStatus)0x3FFF0002L)
#define VI_SUCCESS_EVENT_DIS ((ViStatus)0x3FFF0003L)
#define VI_SUCCESS_QUEUE_EMPTY ((ViStatus)0x3FFF0004L)
#define VI_SUCCESS_TERM_CHAR ((ViStatus)0x3FFF0005L)
/* The read filled its count before it saw an end of message, and what remains is left for the next
   read. readTraceBlock's two-byte header read can end this way, which is why it only treats a
   negative status as failure. */
#define VI_SUCCESS_MAX_CNT ((ViStatus)0x3FFF0006L)
#define VI_SUCCESS_DEV_NPRESENT ((ViStatus)0x3FFF007DL)
#define VI_WARN_CONFIG_NLOADED ((ViStatus)0x3FFF0077L)
#define VI_WARN_NULL_OBJECT ((ViStatus)0x3FFF0082L)
#define VI_WARN_NSUP_ATTR_STATE ((ViStatus)0x3FFF0084L)
#define VI_WARN_UNKNOWN_STATUS ((ViStatus)0x3FFF0085L)
#define VI_WARN_NSUP_BUF ((ViStatus)0x3FFF0088L)
#define VI_SUCCESS_NESTED_SHARED ((ViStatus)0x3FFF0099L)
#define VI_SUCCESS_NESTED_EXCLUSIVE ((ViStatus)0x3FFF009AL)

/* Errors. */
#define VI_ERROR_SYSTEM_ERROR ((ViStatus)0xBFFF0000L)
/* With the top bit set, the 0xBFFF codes are negative as a 32-bit ViStatus, which is what the st <
   VI_SUCCESS and status < 0 tests rely on. */
#define VI_ERROR_INV_OBJECT ((ViStatus)0xBFFF000EL)
#define VI_ERROR_RSRC_LOCKED ((ViStatus)0xBFFF000FL)
#define VI_ERROR_INV_EXPR ((ViStatus)0xBFFF0010L)
#define VI_ERROR_RSRC_NFOUND ((ViStatus)0xBFFF0011L)
#define VI_ERROR_INV_RSRC_NAME ((ViStatus)0xBFFF0012L)
#define VI_ERROR_INV_ACC_MODE ((ViStatus)0xBFFF0013L)
#define VI_ERROR_TMO ((ViStatus)0xBFFF0015L)
#define VI_ERROR_CLOSING_FAILED ((ViStatus)0xBFFF0016L)
#define VI_ERROR_NSUP_ATTR ((ViStatus)0xBFFF001DL)
#define VI_ERROR_NSUP_ATTR_STATE ((ViStatus)0xBFFF001EL)
#define VI_ERROR_ATTR_READONLY ((ViStatus)0xBFFF001FL)
#define VI_ERROR_INV_LOCK_TYPE ((ViStatus)0xBFFF0020L)
#define VI_ERROR_INV_ACCESS_KEY ((ViStatus)0xBFFF0021L)
#define VI_ERROR_INV_EVENT ((ViStatus)0xBFFF0026L)
#define VI_ERROR_INV_MECH ((ViStatus)0xBFFF0027L)
#define VI_ERROR_NENABLED ((ViStatus)0xBFFF002FL)
#define VI_ERROR_ABORT ((ViStatus)0xBFFF0030L)
#define VI_ERROR_ALLOC ((ViStatus)0xBFFF003CL)
#define VI_ERROR_INV_MASK ((ViStatus)0xBFFF003DL)
#define VI_ERROR_IO ((ViStatus)0xBFFF003EL)
#define VI_ERROR_INV_FMT ((ViStatus)0xBFFF003FL)
#define VI_ERROR_NSUP_FMT ((ViStatus)0xBFFF0041L)
#define VI_ERROR_NSUP_OPER ((ViStatus)0xBFFF0067L)
#define VI_ERROR_USER_BUF ((ViStatus)0xBFFF0071L)
#define VI_ERROR_RSRC_BUSY ((ViStatus)0xBFFF0072L)
#define VI_ERROR_INV_PARAMETER ((ViStatus)0xBFFF0078L)
#define VI_ERROR_INV_PROT ((ViStatus)0xBFFF0079L)
#define VI_ERROR_INV_SIZE ((ViStatus)0xBFFF007BL)
#define VI_ERROR_SESN_NLOCKED ((ViStatus)0xBFFF009CL)
#define VI_ERROR_CONN_LOST ((ViStatus)0xBFFF00A6L)

/* Attributes. IDs with the top bit set hold strings; the others integers of their own width. */
#define VI_ATTR_RSRC_CLASS ((ViAttr)0xBFFF0001UL)        /* ViString */
#define VI_ATTR_RSRC_NAME ((ViAttr)0xBFFF0002UL)         /* ViString */
#define VI_ATTR_RSRC_IMPL_VERSION ((ViAttr)0x3FFF0003UL) /* ViVersion */
#define VI_ATTR_RSRC_LOCK_STATE ((ViAttr)0x3FFF0004UL)   /* ViAccessMode */
#define VI_ATTR_SEND_END_EN ((ViAttr)0x3FFF0016UL)       /* ViBoolean */
/* Ends a read only while VI_ATTR_TERMCHAR_EN is true. The standard's default is the line feed, so
   idn.c needs to set only the enable. */
#define VI_ATTR_TERMCHAR ((ViAttr)0x3FFF0018UL)          /* ViUInt8 */
/* Milliseconds, or one of the two special values VI_TMO_IMMEDIATE and VI_TMO_INFINITE. */
#define VI_ATTR_TMO_VALUE ((ViAttr)0x3FFF001AUL)         /* ViUInt32 */
/* Takes one of the VI_PROT_ values below. */
#define VI_ATTR_IO_PROT ((ViAttr)0x3FFF001CUL)           /* ViUInt16 */
#define VI_ATTR_RD_BUF_SIZE ((ViAttr)0x3FFF002BUL)       /* ViUInt32 */
#define VI_ATTR_WR_BUF_SIZE ((ViAttr)0x3FFF002EUL)       /* ViUInt32 */
#define VI_ATTR_SUPPRESS_END_EN ((ViAttr)0x3FFF0036UL)   /* ViBoolean */
#define VI_ATTR_TERMCHAR_EN ((ViAttr)0x3FFF0038UL)       /* ViBoolean */
#define VI_ATTR_RSRC_SPEC_VERSION ((ViAttr)0x3FFF0170UL) /* ViVersion */
#define VI_ATTR_INTF_TYPE ((ViAttr)0x3FFF0171UL)         /* ViUInt16 */
#define VI_ATTR_RSRC_MANF_NAME ((ViAttr)0xBFFF0174UL)    /* ViString */
#define VI_ATTR_RSRC_MANF_ID ((ViAttr)0x3FFF0175UL)      /* ViUInt16 */
#define VI_ATTR_INTF_NUM ((ViAttr)0x3FFF0176UL)          /* ViUInt16 */
#define VI_ATTR_TCPIP_ADDR ((ViAttr)0xBFFF0195UL)        /* ViString */
#define VI_ATTR_TCPIP_HOSTNAME ((ViAttr)0xBFFF0196UL)    /* ViString */
#define VI_ATTR_TCPIP_PORT ((ViAttr)0x3FFF0197UL)        /* ViUInt16 */
#define VI_ATTR_TCPIP_DEVICE_NAME ((ViAttr)0xBFFF0199UL) /* ViString */
#define VI_ATTR_TCPIP_NODELAY ((ViAttr)0x3FFF019AUL)     /* ViBoolean */
#define VI_ATTR_TCPIP_KEEPALIVE ((ViAttr)0x3FFF019BUL)   /* ViBoolean */

/* Events and their mechanisms. */
#define VI_EVENT_IO_COMPLETION ((ViEventType)0x3FFF2009UL)
#define VI_EVENT_SERVICE_REQ ((ViEventType)0x3FFF200BUL)
#define VI_EVENT_CLEAR ((ViEventType)0x3FFF200DUL)
#define VI_EVENT_EXCEPTION ((ViEventType)0xBFFF200EUL)
/* A wildcard for disabling, discarding or waiting, not an event that occurs. */
#define VI_ALL_ENABLED_EVENTS ((ViEventType)0x3FFF7FFFUL)
#define VI_QUEUE 1
/* Mechanisms are single bits: VI_QUEUE | VI_HNDLR is 3. */
#define VI_HNDLR 2
#define VI_SUSPEND_HNDLR 4
#define VI_ALL_MECH 0xFFFF

/* Values. */
#define VI_FIND_BUFLEN 256
#define VI_INTF_TCPIP 6
#define VI_PROT_NORMAL 1
#define VI_PROT_4882_STRS 4
#define VI_TMO_IMMEDIATE 0UL
/* All ones means no time limit, not a wait of 4294967295 ms. */
#define VI_TMO_INFINITE 0xFFFFFFFFUL
#define VI_NO_LOCK ((ViAccessMode)0)
#define VI_EXCLUSIVE_LOCK ((ViAccessMode)1)
#define VI_SHARED_LOCK ((ViAccessMode)2)
/* A separate bit from the two locks, so viOpen's mode can combine it with either. */
#define VI_LOAD_CONFIG ((ViAccessMode)4)
#define VI_TRIG_SW (-1)
#define VI_TRIG_PROT_DEFAULT 0

/* viFlush and viSetBuf masks. */
#define VI_READ_BUF 1
#define VI_WRITE_BUF 2
/* The discard masks drop the buffer's content without any transfer to or from the device, whereas
   VI_WRITE_BUF sends what is pending. */
#define VI_READ_BUF_DISCARD 4
#define VI_WRITE_BUF_DISCARD 8
/* These two name the low-level I/O buffers; the masks above name those of formatted I/O. */
#define VI_IO_IN_BUF 16
#define VI_IO_OUT_BUF 32

/* The parameters keep the names these declarations are known by; the library's definitions name
 * theirs for what they hold (a find list, not a "vi"). */
/* NOLINTBEGIN(readability-inconsistent-declaration-parameter-name) */

/* Resource manager and resources. */
ViStatus _VI_FUNC viOpenDefaultRM(ViPSession vi);
/* desc receives the first match and needs VI_FIND_BUFLEN bytes. With retCnt 3, two viFindNext
   calls on the returned list give the others, and the next one returns VI_ERROR_RSRC_NFOUND. The
   list is released with viClose. */
ViStatus _VI_FUNC viFindRsrc(ViSession sesn, ViConstString expr, ViPFindList vi, ViPUInt32 retCnt, ViChar desc[]);
ViStatus _VI_FUNC viFindNext(ViFindList vi, ViChar desc[]);
ViStatus _VI_FUNC viParseRsrc(ViSession rmSesn, ViConstRsrc rsrcName, ViPUInt16 intfType, ViPUInt16 intfNum);
ViStatus _VI_FUNC viParseRsrcEx(ViSession rmSesn, ViConstRsrc rsrcName, ViPUInt16 intfType, ViPUInt16 intfNum,
                                ViChar rsrcClass[], ViChar expandedUnaliasedName[], ViChar aliasIfExists[]);
/* timeout is in milliseconds and concerns the opening, such as waiting for a lock. Reads and
   writes go by VI_ATTR_TMO_VALUE. */
ViStatus _VI_FUNC viOpen(ViSession sesn, ViConstRsrc name, ViAccessMode mode, ViUInt32 timeout, ViPSession vi);
/* Takes sessions, find lists and event contexts. Closing the resource manager's session also
   closes the sessions opened through it, so idn.c closes only rm. */
ViStatus _VI_FUNC viClose(ViObject vi);

/* Attributes, status texts, locks and events. */
ViStatus _VI_FUNC viSetAttribute(ViObject vi, ViAttr attrName, ViAttrState attrValue);
/* attrValue is untyped: it must point to a variable of the type listed beside the attribute, since
   a narrower one would be written past its end. A string attribute needs a character buffer. */
ViStatus _VI_FUNC viGetAttribute(ViObject vi, ViAttr attrName, void* attrValue);
/* desc needs at least 256 bytes. idn.c passes rm because vi is still VI_NULL when viOpen has
   failed. */
ViStatus _VI_FUNC viStatusDesc(ViObject vi, ViStatus status, ViChar desc[]);
/* For a shared lock, accessKey receives the key that other sessions pass as requestedKey to join
   it. An exclusive lock uses neither. Locks nest, so each successful viLock needs its own
   viUnlock. */
ViStatus _VI_FUNC viLock(ViSession vi, ViAccessMode lockType, ViUInt32 timeout, ViConstKeyId requestedKey,
                         ViChar accessKey[]);
ViStatus _VI_FUNC viUnlock(ViSession vi);
/* Must come before viWaitOnEvent, which can only wait for events enabled for VI_QUEUE. context is
   reserved and given as VI_NULL. */
ViStatus _VI_FUNC viEnableEvent(ViSession vi, ViEventType eventType, ViUInt16 mechanism, ViEventFilter context);
ViStatus _VI_FUNC viDisableEvent(ViSession vi, ViEventType eventType, ViUInt16 mechanism);
ViStatus _VI_FUNC viDiscardEvents(ViSession vi, ViEventType eventType, ViUInt16 mechanism);
/* A context returned through outContext belongs to the caller, who releases it with viClose. */
ViStatus _VI_FUNC viWaitOnEvent(ViSession vi, ViEventType inEventType, ViUInt32 timeout, ViPEventType outEventType,
                                ViPEvent outContext);

/* Basic I/O. */
ViStatus _VI_FUNC viRead(ViSession vi, ViPBuf buf, ViUInt32 cnt, ViPUInt32 retCnt);
ViStatus _VI_FUNC viWrite(ViSession vi, ViConstBuf buf, ViUInt32 cnt, ViPUInt32 retCnt);
/* The status byte is in the low 8 bits of the 16-bit result. */
ViStatus _VI_FUNC viReadSTB(ViSession vi, ViPUInt16 status);
ViStatus _VI_FUNC viClear(ViSession vi);
ViStatus _VI_FUNC viAssertTrigger(ViSession vi, ViUInt16 protocol);

/* Formatted and buffered I/O. */
ViStatus _VI_FUNC viSetBuf(ViSession vi, ViUInt16 mask, ViUInt32 size);
ViStatus _VI_FUNC viFlush(ViSession vi, ViUInt16 mask);
/* Fills the formatted write buffer, so the bytes may not reach the device until the buffer is full
   or flushed. viWrite does not go through this buffer. */
ViStatus _VI_FUNC viBufWrite(ViSession vi, ViConstBuf buf, ViUInt32 cnt, ViPUInt32 retCnt);
ViStatus _VI_FUNC viBufRead(ViSession vi, ViPBuf buf, ViUInt32 cnt, ViPUInt32 retCnt);
/* Variadic functions carry _VI_FUNCC, not _VI_FUNC: on 32-bit Windows a variable argument list
   needs the C calling convention, in which the caller clears the stack. */
ViStatus _VI_FUNCC viPrintf(ViSession vi, ViConstString writeFmt, ...);
/* After the call params is indeterminate, and the caller may only pass it to va_end. */
ViStatus _VI_FUNC viVPrintf(ViSession vi, ViConstString writeFmt, va_list params);
ViStatus _VI_FUNCC viScanf(ViSession vi, ViConstString readFmt, ...);
ViStatus _VI_FUNC viVScanf(ViSession vi, ViConstString readFmt, va_list params);
/* One argument list serves both formats, the write format's arguments first. In idn.c "*IDN?\n"
   takes none, so reply belongs to "%255t", whose width leaves one of its 256 bytes for the NUL. */
ViStatus _VI_FUNCC viQueryf(ViSession vi, ViConstString writeFmt, ViConstString readFmt, ...);
ViStatus _VI_FUNC viVQueryf(ViSession vi, ViConstString writeFmt, ViConstString readFmt, va_list params);

/* NOLINTEND(readability-inconsistent-declaration-parameter-name) */

#ifdef __cplusplus
}
#endif

#endif
