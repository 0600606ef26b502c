// Brenlo sample register header: sample data, not a vendor file; the addresses are placeholders.
// Keil C51 syntax. Declares every register the generated code of Quist02 writes or reads.
#ifndef QUIST02_H
#define QUIST02_H

#include <intrins.h>

// ---- core registers ----------------------------------------------------------------------
sfr P0        = 0x80;
sfr SP        = 0x81;
sfr DPL       = 0x82;
sfr DPH       = 0x83;
sfr PCON      = 0x87;
sfr P1        = 0x90;
sfr P2        = 0xA0;
// This header names the register at 0xA8 IEN0 where the others use IE, so code that writes IE does
// not compile against it. The address must stay divisible by 8, because EA is declared as one of
// its bits.
sfr IEN0      = 0xA8;
sfr P3        = 0xB0;
sfr PSW       = 0xD0;
sfr ACC       = 0xE0;
sfr B         = 0xF0;

// ---- peripherals (placeholders) -----------------------------------------------------------
sfr P0IO      = 0x84;
sfr P1IO      = 0x85;
sfr P2IO      = 0x86;
sfr P3IO      = 0x88;
sfr P0PU      = 0x89;
sfr P1PU      = 0x8A;
sfr P2PU      = 0x8B;
sfr P3PU      = 0x8C;
sfr P0OD      = 0x8D;
sfr P1OD      = 0x8E;
sfr P2OD      = 0x8F;
sfr P3OD      = 0x91;
sfr P0DB      = 0x92;
sfr P1DB      = 0x93;
sfr P2DB      = 0x94;
sfr P3DB      = 0x95;
sfr PSR0      = 0x96;
sfr PSR1      = 0x97;
sfr PCI0      = 0x98;
// IEN1 to IEN5 run from 0x99 to 0x9D, apart from IEN0. None of these five addresses divides by 8,
// so their bits are set with masks, not through sbit names.
sfr IEN1      = 0x99;
sfr IEN2      = 0x9A;
sfr IEN3      = 0x9B;
sfr IEN4      = 0x9C;
sfr IEN5      = 0x9D;
sfr BCCR      = 0x9E;
sfr SCCR      = 0x9F;
sfr ACCSR     = 0xA1;
sfr ADCM      = 0xA2;
sfr ADCM2     = 0xA3;
sfr ADCRH     = 0xA4;
sfr ADCRL     = 0xA5;
sfr BUZCR     = 0xA6;
sfr BUZDR     = 0xA7;
sfr EIEDGE    = 0xA9;
sfr EIPOLA    = 0xAA;
sfr EIBOTH    = 0xAB;
sfr EIFLAG    = 0xAC;
sfr EIENAB    = 0xAD;
sfr I2CSCLLR  = 0xAE;
sfr I2CSCLHR  = 0xAF;
sfr I2CSAR    = 0xB1;
sfr I2CSAR1   = 0xB2;
sfr I2CMR     = 0xB3;
sfr SPICR     = 0xB4;
sfr SPISR     = 0xB5;
sfr T0CR      = 0xB6;
sfr T0DR      = 0xB7;
sfr T1CR      = 0xB8;
sfr T1DR      = 0xB9;
sfr T2CR      = 0xBA;
sfr T2DR      = 0xBB;
sfr T3CR      = 0xBC;
sfr T3DR      = 0xBD;
// The T1 registers come in two blocks: T1CR and T1DR at 0xB8 and 0xB9, then this run from 0xBE to
// 0xCA, with T2 and T3 names between them.
sfr T1PCR     = 0xBE;
sfr T1PCR2    = 0xBF;
sfr T1PCR3    = 0xC0;
sfr T1PPR     = 0xC1;
sfr T1ADR     = 0xC2;
sfr T1BDR     = 0xC3;
sfr T1CDR     = 0xC4;
sfr T1PHR     = 0xC5;
sfr T1DLYA    = 0xC6;
sfr T1DLYB    = 0xC7;
sfr T1DLYC    = 0xC8;
sfr T1IMSK    = 0xC9;
sfr T1ISR     = 0xCA;
sfr T3PWHR    = 0xCB;
sfr T3PPR     = 0xCC;
sfr T3PDR     = 0xCD;
sfr T4CR      = 0xCE;
sfr T4HDR     = 0xCF;
// PSW at 0xD0 separates this register from T4HDR at 0xCF.
sfr T4LDR     = 0xD1;
sfr UCTRL1    = 0xD2;
sfr UCTRL2    = 0xD3;
sfr UCTRL3    = 0xD4;
sfr UBAUD     = 0xD5;
sfr USTAT     = 0xD6;
sfr UDATA     = 0xD7;
// This second set repeats the six registers above at a fixed distance of 6, for example UBAUD 0xD5
// and UBAUD1 0xDB. The names are easy to confuse: UCTRL1 belongs to the first set and UCTRL11 is
// its match in the second.
sfr UCTRL11   = 0xD8;
sfr UCTRL12   = 0xD9;
sfr UCTRL13   = 0xDA;
sfr UBAUD1    = 0xDB;
sfr USTAT1    = 0xDC;
sfr UDATA1    = 0xDD;
sfr WDTR      = 0xDE;
sfr WDTMR     = 0xDF;
sfr WTMR      = 0xE1;
sfr WTR       = 0xE2;

// ---- bits --------------------------------------------------------------------------------
sbit EA        = IEN0^7;

// ---- interrupt enable helpers used by the generated main() ------------------------------
#define cli()   EA = 0
// Through EA this sets bit 7 of IEN0 and leaves the other seven bits as they were.
#define sei()   EA = 1

#endif
