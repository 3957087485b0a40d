/* The standard VISA C API as this library implements it: LAN instruments over raw TCP sockets
 * (TCPIP::host::port::SOCKET) and VXI-11 (TCPIP::host[::device]::INSTR). Only standard names,
 * types and values live here, so that a program builds the same against a vendor's VISA library,
 * and s11sweep can be linked with one instead of ours. Every function of the standard API is
 * declared, so that programs and bindings written for any interface load; those a LAN resource
 * cannot do (register access, GPIB bus control, USB control transfers) return VI_ERROR_NSUP_OPER. */
#ifndef S11VISA_VISA_H
#define S11VISA_VISA_H

#include <stdarg.h>

#include "visatype.h"

#ifdef __cplusplus
extern "C" {
#endif

#define VI_SPEC_VERSION 0x00500800UL

/* Completion codes and warnings. */
#define VI_SUCCESS ((ViStatus)0x00000000L)
#define VI_SUCCESS_EVENT_EN ((ViStatus)0x3FFF0002L)
#define VI_SUCCESS_EVENT_DIS ((ViStatus)0x3FFF0003L)
#define VI_SUCCESS_QUEUE_EMPTY ((ViStatus)0x3FFF0004L)
#define VI_SUCCESS_TERM_CHAR ((ViStatus)0x3FFF0005L)
#define VI_SUCCESS_MAX_CNT ((ViStatus)0x3FFF0006L)
#define VI_WARN_QUEUE_OVERFLOW ((ViStatus)0x3FFF000CL)
#define VI_WARN_CONFIG_NLOADED ((ViStatus)0x3FFF0077L)
#define VI_SUCCESS_DEV_NPRESENT ((ViStatus)0x3FFF007DL)
#define VI_SUCCESS_TRIG_MAPPED ((ViStatus)0x3FFF007EL)
#define VI_SUCCESS_QUEUE_NEMPTY ((ViStatus)0x3FFF0080L)
#define VI_WARN_NULL_OBJECT ((ViStatus)0x3FFF0082L)
#define VI_WARN_NSUP_ATTR_STATE ((ViStatus)0x3FFF0084L)
#define VI_WARN_UNKNOWN_STATUS ((ViStatus)0x3FFF0085L)
#define VI_WARN_NSUP_BUF ((ViStatus)0x3FFF0088L)
#define VI_SUCCESS_NCHAIN ((ViStatus)0x3FFF0098L)
#define VI_SUCCESS_NESTED_SHARED ((ViStatus)0x3FFF0099L)
#define VI_SUCCESS_NESTED_EXCLUSIVE ((ViStatus)0x3FFF009AL)
#define VI_SUCCESS_SYNC ((ViStatus)0x3FFF009BL)
#define VI_WARN_EXT_FUNC_NIMPL ((ViStatus)0x3FFF00A9L)

/* Errors. */
#define VI_ERROR_SYSTEM_ERROR ((ViStatus)0xBFFF0000L)
#define VI_ERROR_INV_OBJECT ((ViStatus)0xBFFF000EL)
#define VI_ERROR_RSRC_LOCKED ((ViStatus)0xBFFF000FL)
#define VI_ERROR_INV_EXPR ((ViStatus)0xBFFF0010L)
#define VI_ERROR_RSRC_NFOUND ((ViStatus)0xBFFF0011L)
#define VI_ERROR_INV_RSRC_NAME ((ViStatus)0xBFFF0012L)
#define VI_ERROR_INV_ACC_MODE ((ViStatus)0xBFFF0013L)
#define VI_ERROR_TMO ((ViStatus)0xBFFF0015L)
#define VI_ERROR_CLOSING_FAILED ((ViStatus)0xBFFF0016L)
#define VI_ERROR_INV_DEGREE ((ViStatus)0xBFFF001BL)
#define VI_ERROR_INV_JOB_ID ((ViStatus)0xBFFF001CL)
#define VI_ERROR_NSUP_ATTR ((ViStatus)0xBFFF001DL)
#define VI_ERROR_NSUP_ATTR_STATE ((ViStatus)0xBFFF001EL)
#define VI_ERROR_ATTR_READONLY ((ViStatus)0xBFFF001FL)
#define VI_ERROR_INV_LOCK_TYPE ((ViStatus)0xBFFF0020L)
#define VI_ERROR_INV_ACCESS_KEY ((ViStatus)0xBFFF0021L)
#define VI_ERROR_INV_EVENT ((ViStatus)0xBFFF0026L)
#define VI_ERROR_INV_MECH ((ViStatus)0xBFFF0027L)
#define VI_ERROR_HNDLR_NINSTALLED ((ViStatus)0xBFFF0028L)
#define VI_ERROR_INV_HNDLR_REF ((ViStatus)0xBFFF0029L)
#define VI_ERROR_INV_CONTEXT ((ViStatus)0xBFFF002AL)
#define VI_ERROR_QUEUE_OVERFLOW ((ViStatus)0xBFFF002DL)
#define VI_ERROR_NENABLED ((ViStatus)0xBFFF002FL)
#define VI_ERROR_ABORT ((ViStatus)0xBFFF0030L)
#define VI_ERROR_RAW_WR_PROT_VIOL ((ViStatus)0xBFFF0034L)
#define VI_ERROR_RAW_RD_PROT_VIOL ((ViStatus)0xBFFF0035L)
#define VI_ERROR_OUTP_PROT_VIOL ((ViStatus)0xBFFF0036L)
#define VI_ERROR_INP_PROT_VIOL ((ViStatus)0xBFFF0037L)
#define VI_ERROR_BERR ((ViStatus)0xBFFF0038L)
#define VI_ERROR_IN_PROGRESS ((ViStatus)0xBFFF0039L)
#define VI_ERROR_INV_SETUP ((ViStatus)0xBFFF003AL)
#define VI_ERROR_QUEUE_ERROR ((ViStatus)0xBFFF003BL)
#define VI_ERROR_ALLOC ((ViStatus)0xBFFF003CL)
#define VI_ERROR_INV_MASK ((ViStatus)0xBFFF003DL)
#define VI_ERROR_IO ((ViStatus)0xBFFF003EL)
#define VI_ERROR_INV_FMT ((ViStatus)0xBFFF003FL)
#define VI_ERROR_NSUP_FMT ((ViStatus)0xBFFF0041L)
#define VI_ERROR_LINE_IN_USE ((ViStatus)0xBFFF0042L)
#define VI_ERROR_NSUP_MODE ((ViStatus)0xBFFF0046L)
#define VI_ERROR_SRQ_NOCCURRED ((ViStatus)0xBFFF004AL)
#define VI_ERROR_INV_SPACE ((ViStatus)0xBFFF004EL)
#define VI_ERROR_INV_OFFSET ((ViStatus)0xBFFF0051L)
#define VI_ERROR_INV_WIDTH ((ViStatus)0xBFFF0052L)
#define VI_ERROR_NSUP_OFFSET ((ViStatus)0xBFFF0054L)
#define VI_ERROR_NSUP_VAR_WIDTH ((ViStatus)0xBFFF0055L)
#define VI_ERROR_WINDOW_NMAPPED ((ViStatus)0xBFFF0057L)
#define VI_ERROR_RESP_PENDING ((ViStatus)0xBFFF0059L)
#define VI_ERROR_NLISTENERS ((ViStatus)0xBFFF005FL)
#define VI_ERROR_NCIC ((ViStatus)0xBFFF0060L)
#define VI_ERROR_NSYS_CNTLR ((ViStatus)0xBFFF0061L)
#define VI_ERROR_NSUP_OPER ((ViStatus)0xBFFF0067L)
#define VI_ERROR_INTR_PENDING ((ViStatus)0xBFFF0068L)
#define VI_ERROR_ASRL_PARITY ((ViStatus)0xBFFF006AL)
#define VI_ERROR_ASRL_FRAMING ((ViStatus)0xBFFF006BL)
#define VI_ERROR_ASRL_OVERRUN ((ViStatus)0xBFFF006CL)
#define VI_ERROR_TRIG_NMAPPED ((ViStatus)0xBFFF006EL)
#define VI_ERROR_NSUP_ALIGN_OFFSET ((ViStatus)0xBFFF0070L)
#define VI_ERROR_USER_BUF ((ViStatus)0xBFFF0071L)
#define VI_ERROR_RSRC_BUSY ((ViStatus)0xBFFF0072L)
#define VI_ERROR_NSUP_WIDTH ((ViStatus)0xBFFF0076L)
#define VI_ERROR_INV_PARAMETER ((ViStatus)0xBFFF0078L)
#define VI_ERROR_INV_PROT ((ViStatus)0xBFFF0079L)
#define VI_ERROR_INV_SIZE ((ViStatus)0xBFFF007BL)
#define VI_ERROR_WINDOW_MAPPED ((ViStatus)0xBFFF0080L)
#define VI_ERROR_NIMPL_OPER ((ViStatus)0xBFFF0081L)
#define VI_ERROR_INV_LENGTH ((ViStatus)0xBFFF0083L)
#define VI_ERROR_INV_MODE ((ViStatus)0xBFFF0091L)
#define VI_ERROR_SESN_NLOCKED ((ViStatus)0xBFFF009CL)
#define VI_ERROR_MEM_NSHARED ((ViStatus)0xBFFF009DL)
#define VI_ERROR_LIBRARY_NFOUND ((ViStatus)0xBFFF009EL)
#define VI_ERROR_NSUP_INTR ((ViStatus)0xBFFF009FL)
#define VI_ERROR_INV_LINE ((ViStatus)0xBFFF00A0L)
#define VI_ERROR_FILE_ACCESS ((ViStatus)0xBFFF00A1L)
#define VI_ERROR_FILE_IO ((ViStatus)0xBFFF00A2L)
#define VI_ERROR_NSUP_LINE ((ViStatus)0xBFFF00A3L)
#define VI_ERROR_NSUP_MECH ((ViStatus)0xBFFF00A4L)
#define VI_ERROR_INTF_NUM_NCONFIG ((ViStatus)0xBFFF00A5L)
#define VI_ERROR_CONN_LOST ((ViStatus)0xBFFF00A6L)
#define VI_ERROR_MACHINE_NAVAIL ((ViStatus)0xBFFF00A7L)
#define VI_ERROR_NPERMISSION ((ViStatus)0xBFFF00A8L)

/* Attributes. IDs with the top bit set hold strings; the others integers of their own width. */
#define VI_ATTR_RSRC_CLASS ((ViAttr)0xBFFF0001UL)        /* ViString */
#define VI_ATTR_RSRC_NAME ((ViAttr)0xBFFF0002UL)         /* ViString */
#define VI_ATTR_RSRC_IMPL_VERSION ((ViAttr)0x3FFF0003UL) /* ViVersion */
#define VI_ATTR_RSRC_LOCK_STATE ((ViAttr)0x3FFF0004UL)   /* ViAccessMode */
#define VI_ATTR_SEND_END_EN ((ViAttr)0x3FFF0016UL)       /* ViBoolean */
#define VI_ATTR_TERMCHAR ((ViAttr)0x3FFF0018UL)          /* ViUInt8 */
#define VI_ATTR_TMO_VALUE ((ViAttr)0x3FFF001AUL)         /* ViUInt32 */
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
#define VI_ALL_ENABLED_EVENTS ((ViEventType)0x3FFF7FFFUL)
#define VI_QUEUE 1
#define VI_HNDLR 2
#define VI_SUSPEND_HNDLR 4
#define VI_ALL_MECH 0xFFFF

/* Values. */
#define VI_FIND_BUFLEN 256
#define VI_INTF_GPIB 1
#define VI_INTF_VXI 2
#define VI_INTF_GPIB_VXI 3
#define VI_INTF_ASRL 4
#define VI_INTF_PXI 5
#define VI_INTF_TCPIP 6
#define VI_INTF_USB 7
#define VI_PROT_NORMAL 1
#define VI_PROT_4882_STRS 4
#define VI_TMO_IMMEDIATE 0UL
#define VI_TMO_INFINITE 0xFFFFFFFFUL
#define VI_NO_LOCK ((ViAccessMode)0)
#define VI_EXCLUSIVE_LOCK ((ViAccessMode)1)
#define VI_SHARED_LOCK ((ViAccessMode)2)
#define VI_LOAD_CONFIG ((ViAccessMode)4)
#define VI_TRIG_SW (-1)
#define VI_TRIG_PROT_DEFAULT 0

/* viGpibControlREN modes. */
#define VI_GPIB_REN_DEASSERT 0
#define VI_GPIB_REN_ASSERT 1
#define VI_GPIB_REN_DEASSERT_GTL 2
#define VI_GPIB_REN_ASSERT_ADDRESS 3
#define VI_GPIB_REN_ASSERT_LLO 4
#define VI_GPIB_REN_ASSERT_ADDRESS_LLO 5
#define VI_GPIB_REN_ADDRESS_GTL 6

/* viFlush and viSetBuf masks. */
#define VI_READ_BUF 1
#define VI_WRITE_BUF 2
#define VI_READ_BUF_DISCARD 4
#define VI_WRITE_BUF_DISCARD 8
#define VI_IO_IN_BUF 16
#define VI_IO_OUT_BUF 32

/* The parameters keep the names these declarations are known by; the library's definitions name
 * theirs for what they hold (a find list, not a "vi"). */
/* NOLINTBEGIN(readability-inconsistent-declaration-parameter-name) */

/* Resource manager and resources. */
ViStatus _VI_FUNC viOpenDefaultRM(ViPSession vi);
ViStatus _VI_FUNC viFindRsrc(ViSession sesn, ViConstString expr, ViPFindList vi, ViPUInt32 retCnt, ViChar desc[]);
ViStatus _VI_FUNC viFindNext(ViFindList vi, ViChar desc[]);
ViStatus _VI_FUNC viParseRsrc(ViSession rmSesn, ViConstRsrc rsrcName, ViPUInt16 intfType, ViPUInt16 intfNum);
ViStatus _VI_FUNC viParseRsrcEx(ViSession rmSesn, ViConstRsrc rsrcName, ViPUInt16 intfType, ViPUInt16 intfNum,
                                ViChar rsrcClass[], ViChar expandedUnaliasedName[], ViChar aliasIfExists[]);
ViStatus _VI_FUNC viOpen(ViSession sesn, ViConstRsrc name, ViAccessMode mode, ViUInt32 timeout, ViPSession vi);
ViStatus _VI_FUNC viClose(ViObject vi);

/* Attributes, status texts, locks and events. */
ViStatus _VI_FUNC viSetAttribute(ViObject vi, ViAttr attrName, ViAttrState attrValue);
ViStatus _VI_FUNC viGetAttribute(ViObject vi, ViAttr attrName, void* attrValue);
ViStatus _VI_FUNC viStatusDesc(ViObject vi, ViStatus status, ViChar desc[]);
ViStatus _VI_FUNC viLock(ViSession vi, ViAccessMode lockType, ViUInt32 timeout, ViConstKeyId requestedKey,
                         ViChar accessKey[]);
ViStatus _VI_FUNC viUnlock(ViSession vi);
ViStatus _VI_FUNC viEnableEvent(ViSession vi, ViEventType eventType, ViUInt16 mechanism, ViEventFilter context);
ViStatus _VI_FUNC viDisableEvent(ViSession vi, ViEventType eventType, ViUInt16 mechanism);
ViStatus _VI_FUNC viDiscardEvents(ViSession vi, ViEventType eventType, ViUInt16 mechanism);
ViStatus _VI_FUNC viWaitOnEvent(ViSession vi, ViEventType inEventType, ViUInt32 timeout, ViPEventType outEventType,
                                ViPEvent outContext);

/* Basic I/O. */
ViStatus _VI_FUNC viRead(ViSession vi, ViPBuf buf, ViUInt32 cnt, ViPUInt32 retCnt);
ViStatus _VI_FUNC viWrite(ViSession vi, ViConstBuf buf, ViUInt32 cnt, ViPUInt32 retCnt);
ViStatus _VI_FUNC viReadSTB(ViSession vi, ViPUInt16 status);
ViStatus _VI_FUNC viClear(ViSession vi);
ViStatus _VI_FUNC viAssertTrigger(ViSession vi, ViUInt16 protocol);

/* Formatted and buffered I/O. */
ViStatus _VI_FUNC viSetBuf(ViSession vi, ViUInt16 mask, ViUInt32 size);
ViStatus _VI_FUNC viFlush(ViSession vi, ViUInt16 mask);
ViStatus _VI_FUNC viBufWrite(ViSession vi, ViConstBuf buf, ViUInt32 cnt, ViPUInt32 retCnt);
ViStatus _VI_FUNC viBufRead(ViSession vi, ViPBuf buf, ViUInt32 cnt, ViPUInt32 retCnt);
ViStatus _VI_FUNCC viPrintf(ViSession vi, ViConstString writeFmt, ...);
ViStatus _VI_FUNC viVPrintf(ViSession vi, ViConstString writeFmt, va_list params);
ViStatus _VI_FUNCC viScanf(ViSession vi, ViConstString readFmt, ...);
ViStatus _VI_FUNC viVScanf(ViSession vi, ViConstString readFmt, va_list params);
ViStatus _VI_FUNCC viQueryf(ViSession vi, ViConstString writeFmt, ViConstString readFmt, ...);
ViStatus _VI_FUNC viVQueryf(ViSession vi, ViConstString writeFmt, ViConstString readFmt, va_list params);
ViStatus _VI_FUNCC viSPrintf(ViSession vi, ViPBuf buf, ViConstString writeFmt, ...);
ViStatus _VI_FUNC viVSPrintf(ViSession vi, ViPBuf buf, ViConstString writeFmt, va_list parms);
ViStatus _VI_FUNCC viSScanf(ViSession vi, ViConstBuf buf, ViConstString readFmt, ...);
ViStatus _VI_FUNC viVSScanf(ViSession vi, ViConstBuf buf, ViConstString readFmt, va_list parms);

/* Files and asynchronous I/O. */
ViStatus _VI_FUNC viReadToFile(ViSession vi, ViConstString filename, ViUInt32 cnt, ViPUInt32 retCnt);
ViStatus _VI_FUNC viWriteFromFile(ViSession vi, ViConstString filename, ViUInt32 cnt, ViPUInt32 retCnt);
ViStatus _VI_FUNC viReadAsync(ViSession vi, ViPBuf buf, ViUInt32 cnt, ViPJobId jobId);
ViStatus _VI_FUNC viWriteAsync(ViSession vi, ViConstBuf buf, ViUInt32 cnt, ViPJobId jobId);
ViStatus _VI_FUNC viTerminate(ViSession vi, ViUInt16 degree, ViJobId jobId);
ViStatus _VI_FUNC viInstallHandler(ViSession vi, ViEventType eventType, ViHndlr handler, ViAddr userHandle);
ViStatus _VI_FUNC viUninstallHandler(ViSession vi, ViEventType eventType, ViHndlr handler, ViAddr userHandle);

/* GPIB and interface control. */
ViStatus _VI_FUNC viGpibControlREN(ViSession vi, ViUInt16 mode);
ViStatus _VI_FUNC viGpibControlATN(ViSession vi, ViUInt16 mode);
ViStatus _VI_FUNC viGpibSendIFC(ViSession vi);
ViStatus _VI_FUNC viGpibCommand(ViSession vi, ViConstBuf cmd, ViUInt32 cnt, ViPUInt32 retCnt);
ViStatus _VI_FUNC viGpibPassControl(ViSession vi, ViUInt16 primAddr, ViUInt16 secAddr);
ViStatus _VI_FUNC viVxiCommandQuery(ViSession vi, ViUInt16 mode, ViUInt32 cmd, ViPUInt32 response);
ViStatus _VI_FUNC viAssertUtilSignal(ViSession vi, ViUInt16 line);
ViStatus _VI_FUNC viAssertIntrSignal(ViSession vi, ViInt16 mode, ViUInt32 statusID);
ViStatus _VI_FUNC viMapTrigger(ViSession vi, ViInt16 trigSrc, ViInt16 trigDest, ViUInt16 mode);
ViStatus _VI_FUNC viUnmapTrigger(ViSession vi, ViInt16 trigSrc, ViInt16 trigDest);
ViStatus _VI_FUNC viUsbControlOut(ViSession vi, ViInt16 bmRequestType, ViInt16 bRequest, ViUInt16 wValue,
                                  ViUInt16 wIndex, ViUInt16 wLength, ViConstBuf buf);
ViStatus _VI_FUNC viUsbControlIn(ViSession vi, ViInt16 bmRequestType, ViInt16 bRequest, ViUInt16 wValue,
                                 ViUInt16 wIndex, ViUInt16 wLength, ViPBuf buf, ViPUInt16 retCnt);

/* Register-based access and shared memory. */
ViStatus _VI_FUNC viIn8(ViSession vi, ViUInt16 space, ViBusAddress offset, ViPUInt8 val8);
ViStatus _VI_FUNC viIn16(ViSession vi, ViUInt16 space, ViBusAddress offset, ViPUInt16 val16);
ViStatus _VI_FUNC viIn32(ViSession vi, ViUInt16 space, ViBusAddress offset, ViPUInt32 val32);
ViStatus _VI_FUNC viIn64(ViSession vi, ViUInt16 space, ViBusAddress offset, ViPUInt64 val64);
ViStatus _VI_FUNC viIn8Ex(ViSession vi, ViUInt16 space, ViBusAddress64 offset, ViPUInt8 val8);
ViStatus _VI_FUNC viIn16Ex(ViSession vi, ViUInt16 space, ViBusAddress64 offset, ViPUInt16 val16);
ViStatus _VI_FUNC viIn32Ex(ViSession vi, ViUInt16 space, ViBusAddress64 offset, ViPUInt32 val32);
ViStatus _VI_FUNC viIn64Ex(ViSession vi, ViUInt16 space, ViBusAddress64 offset, ViPUInt64 val64);
ViStatus _VI_FUNC viOut8(ViSession vi, ViUInt16 space, ViBusAddress offset, ViUInt8 val8);
ViStatus _VI_FUNC viOut16(ViSession vi, ViUInt16 space, ViBusAddress offset, ViUInt16 val16);
ViStatus _VI_FUNC viOut32(ViSession vi, ViUInt16 space, ViBusAddress offset, ViUInt32 val32);
ViStatus _VI_FUNC viOut64(ViSession vi, ViUInt16 space, ViBusAddress offset, ViUInt64 val64);
ViStatus _VI_FUNC viOut8Ex(ViSession vi, ViUInt16 space, ViBusAddress64 offset, ViUInt8 val8);
ViStatus _VI_FUNC viOut16Ex(ViSession vi, ViUInt16 space, ViBusAddress64 offset, ViUInt16 val16);
ViStatus _VI_FUNC viOut32Ex(ViSession vi, ViUInt16 space, ViBusAddress64 offset, ViUInt32 val32);
ViStatus _VI_FUNC viOut64Ex(ViSession vi, ViUInt16 space, ViBusAddress64 offset, ViUInt64 val64);
ViStatus _VI_FUNC viMoveIn8(ViSession vi, ViUInt16 space, ViBusAddress offset, ViBusSize length, ViAUInt8 buf8);
ViStatus _VI_FUNC viMoveIn16(ViSession vi, ViUInt16 space, ViBusAddress offset, ViBusSize length, ViAUInt16 buf16);
ViStatus _VI_FUNC viMoveIn32(ViSession vi, ViUInt16 space, ViBusAddress offset, ViBusSize length, ViAUInt32 buf32);
ViStatus _VI_FUNC viMoveIn64(ViSession vi, ViUInt16 space, ViBusAddress offset, ViBusSize length, ViAUInt64 buf64);
ViStatus _VI_FUNC viMoveIn8Ex(ViSession vi, ViUInt16 space, ViBusAddress64 offset, ViBusSize length, ViAUInt8 buf8);
ViStatus _VI_FUNC viMoveIn16Ex(ViSession vi, ViUInt16 space, ViBusAddress64 offset, ViBusSize length, ViAUInt16 buf16);
ViStatus _VI_FUNC viMoveIn32Ex(ViSession vi, ViUInt16 space, ViBusAddress64 offset, ViBusSize length, ViAUInt32 buf32);
ViStatus _VI_FUNC viMoveIn64Ex(ViSession vi, ViUInt16 space, ViBusAddress64 offset, ViBusSize length, ViAUInt64 buf64);
ViStatus _VI_FUNC viMoveOut8(ViSession vi, ViUInt16 space, ViBusAddress offset, ViBusSize length, ViAUInt8 buf8);
ViStatus _VI_FUNC viMoveOut16(ViSession vi, ViUInt16 space, ViBusAddress offset, ViBusSize length, ViAUInt16 buf16);
ViStatus _VI_FUNC viMoveOut32(ViSession vi, ViUInt16 space, ViBusAddress offset, ViBusSize length, ViAUInt32 buf32);
ViStatus _VI_FUNC viMoveOut64(ViSession vi, ViUInt16 space, ViBusAddress offset, ViBusSize length, ViAUInt64 buf64);
ViStatus _VI_FUNC viMoveOut8Ex(ViSession vi, ViUInt16 space, ViBusAddress64 offset, ViBusSize length, ViAUInt8 buf8);
ViStatus _VI_FUNC viMoveOut16Ex(ViSession vi, ViUInt16 space, ViBusAddress64 offset, ViBusSize length, ViAUInt16 buf16);
ViStatus _VI_FUNC viMoveOut32Ex(ViSession vi, ViUInt16 space, ViBusAddress64 offset, ViBusSize length, ViAUInt32 buf32);
ViStatus _VI_FUNC viMoveOut64Ex(ViSession vi, ViUInt16 space, ViBusAddress64 offset, ViBusSize length, ViAUInt64 buf64);
ViStatus _VI_FUNC viMove(ViSession vi, ViUInt16 srcSpace, ViBusAddress srcOffset, ViUInt16 srcWidth, ViUInt16 destSpace,
                         ViBusAddress destOffset, ViUInt16 destWidth, ViBusSize srcLength);
ViStatus _VI_FUNC viMoveAsync(ViSession vi, ViUInt16 srcSpace, ViBusAddress srcOffset, ViUInt16 srcWidth,
                              ViUInt16 destSpace, ViBusAddress destOffset, ViUInt16 destWidth, ViBusSize srcLength,
                              ViPJobId jobId);
ViStatus _VI_FUNC viMapAddress(ViSession vi, ViUInt16 mapSpace, ViBusAddress mapOffset, ViBusSize mapSize,
                               ViBoolean access, ViAddr suggested, ViPAddr address);
ViStatus _VI_FUNC viUnmapAddress(ViSession vi);
ViStatus _VI_FUNC viMemAlloc(ViSession vi, ViBusSize size, ViPBusAddress offset);
ViStatus _VI_FUNC viMemAllocEx(ViSession vi, ViBusSize size, ViPBusAddress64 offset);
ViStatus _VI_FUNC viMemFree(ViSession vi, ViBusAddress offset);
ViStatus _VI_FUNC viMemFreeEx(ViSession vi, ViBusAddress64 offset);
void _VI_FUNC viPeek8(ViSession vi, ViAddr address, ViPUInt8 val8);
void _VI_FUNC viPeek16(ViSession vi, ViAddr address, ViPUInt16 val16);
void _VI_FUNC viPeek32(ViSession vi, ViAddr address, ViPUInt32 val32);
void _VI_FUNC viPeek64(ViSession vi, ViAddr address, ViPUInt64 val64);
void _VI_FUNC viPoke8(ViSession vi, ViAddr address, ViUInt8 val8);
void _VI_FUNC viPoke16(ViSession vi, ViAddr address, ViUInt16 val16);
void _VI_FUNC viPoke32(ViSession vi, ViAddr address, ViUInt32 val32);
void _VI_FUNC viPoke64(ViSession vi, ViAddr address, ViUInt64 val64);

/* NOLINTEND(readability-inconsistent-declaration-parameter-name) */

#ifdef __cplusplus
}
#endif

#endif
