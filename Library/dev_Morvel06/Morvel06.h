// Brenlo sample register header: sample data, not a vendor file; the addresses are placeholders.
// Keil C51 syntax. Declares every register the generated code of the Morvel06 part writes or reads.
#ifndef MORVEL06_H
#define MORVEL06_H

// ---- core registers ----------------------------------------------------------------------
sfr SP      = 0x81;
sfr DPL     = 0x82;
sfr DPH     = 0x83;
sfr PCON    = 0x87;
sfr PSW     = 0xD0;
sfr ACC     = 0xE0;
sfr B       = 0xF0;
sfr P0      = 0x80;
sfr P1      = 0x90;
sfr P2      = 0xA0;
sfr P3      = 0xB0;
sfr IE      = 0xA8;

// ---- peripherals (placeholders) -----------------------------------------------------------
sfr P0IO      = 0x84;
sfr P1IO      = 0x85;
sfr P2IO      = 0x86;
// Registers are grouped by function here, not by port, and the run 0x84, 0x85, 0x86 jumps to 0x88
// because PCON sits at 0x87. A port number therefore can't be turned into an address by adding it
// to P0IO.
sfr P3IO      = 0x88;
sfr P0PU      = 0x89;
sfr P1PU      = 0x8A;
sfr P2PU      = 0x8B;
sfr P3PU      = 0x8C;
sfr P0OD      = 0x8D;
sfr P1OD      = 0x8E;
sfr P2OD      = 0x8F;
sfr P0DB      = 0x91;
sfr P123DB    = 0x92;
sfr P0FSRH    = 0x93;
sfr P0FSRL    = 0x94;
sfr P1FSRH    = 0x95;
sfr P1FSRL    = 0x96;
sfr P2FSRH    = 0x97;
sfr P2FSRL    = 0x98;
sfr P3FSR     = 0x99;
sfr OSCCR     = 0x9A;
sfr SCCR      = 0x9B;
sfr BITCR     = 0x9C;
sfr ADCCRL    = 0x9D;
sfr ADCCRH    = 0x9E;
sfr ADCDRH    = 0x9F;
// This pair is split around P2 at 0xA0, giving 0x9F and 0xA1. An sfr16 needs two neighbouring
// addresses, so the two bytes have to be read by separate names and joined in code.
sfr ADCDRL    = 0xA1;
sfr IE1       = 0xA2;
sfr IE2       = 0xA3;
sfr IE3       = 0xA4;
sfr LVRCR     = 0xA5;
sfr LVICR     = 0xA6;
sfr BUZCR     = 0xA7;
sfr BUZDR     = 0xA9;
sfr EIPOL0H   = 0xAA;
sfr EIPOL0L   = 0xAB;
sfr EIPOL1    = 0xAC;
sfr USI0CR1   = 0xAD;
sfr USI0CR2   = 0xAE;
sfr USI0CR3   = 0xAF;
sfr USI0CR4   = 0xB1;
sfr USI0SCLR  = 0xB2;
sfr USI0SCHR  = 0xB3;
sfr USI0SAR   = 0xB4;
sfr USI0BD    = 0xB5;
sfr USI0ST1   = 0xB6;
sfr USI0DR    = 0xB7;
sfr COMOE     = 0xB8;
sfr SEGOE1    = 0xB9;
sfr SEGOE2    = 0xBA;
sfr CSER      = 0xBB;
sfr PRESD     = 0xBC;
sfr COMPWID   = 0xBD;
sfr STPD0     = 0xBE;
sfr STPD1     = 0xBF;
sfr STPD2     = 0xC0;
sfr COMDIMM0  = 0xC1;
sfr COMDIMM1  = 0xC2;
sfr COMDIMM2  = 0xC3;
sfr COMDIMM3  = 0xC4;
sfr LEDCON1   = 0xC5;
sfr LEDCON2   = 0xC6;
sfr LEDCON3   = 0xC7;
sfr LEDSR     = 0xC8;
sfr T0CR      = 0xC9;
sfr T0DR      = 0xCA;
sfr T1CRH     = 0xCB;
sfr T1CRL     = 0xCC;
sfr T1ADRH    = 0xCD;
sfr T1ADRL    = 0xCE;
sfr T1BDRH    = 0xCF;
// T1BDRH at 0xCF is followed by 0xD1, since PSW occupies 0xD0.
sfr T1BDRL    = 0xD1;
sfr T2CRH     = 0xD2;
sfr T2CRL     = 0xD3;
sfr T2ADRH    = 0xD4;
sfr T2ADRL    = 0xD5;
sfr T2BDRH    = 0xD6;
sfr T2BDRL    = 0xD7;
sfr T3CRH     = 0xD8;
sfr T3CRL     = 0xD9;
sfr T3ADRH    = 0xDA;
sfr T3ADRL    = 0xDB;
sfr T3BDRH    = 0xDC;
sfr T3BDRL    = 0xDD;
sfr T4CRH     = 0xDE;
sfr T4CRL     = 0xDF;
// The step from a T3 register to its T4 namesake changes here: T3CRH 0xD8 to T4CRH 0xDE is 6, but
// T3ADRH 0xDA to T4ADRH 0xE1 is 7, because ACC takes 0xE0. Look up each address instead of
// deriving it from another timer.
sfr T4ADRH    = 0xE1;
sfr T4ADRL    = 0xE2;
sfr T4BDRH    = 0xE3;
sfr T4BDRL    = 0xE4;
sfr T5CRH     = 0xE5;
sfr T5CRL     = 0xE6;
sfr T5ADRH    = 0xE7;
sfr T5ADRL    = 0xE8;
sfr T5BDRH    = 0xE9;
sfr T5BDRL    = 0xEA;
sfr UCTRL1    = 0xEB;
sfr UCTRL2    = 0xEC;
sfr UCTRL3    = 0xED;
sfr UBAUD     = 0xEE;
sfr USTAT     = 0xEF;
// 0xF0 belongs to B, so the run goes from 0xEF to 0xF1.
sfr UDATA     = 0xF1;
sfr WDTDR     = 0xF2;
sfr WDTCR     = 0xF3;
sfr WTCR      = 0xF4;
sfr WTDR      = 0xF5;

// ---- bits ------------------------------------------------------------------------------
sbit EA     = IE^7;

// ---- interrupt enable helpers used by the generated main() -------------------------------
#define cli()   EA = 0
// The previous value of EA is not kept, so cli() and sei() pairs do not nest: after cli(), cli(),
// sei() the bit is 1, even if the outer section has not finished.
#define sei()   EA = 1

#endif
