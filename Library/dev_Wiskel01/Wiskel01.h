// Brenlo sample register header: sample data, not a vendor file; the addresses are placeholders.
// Keil C51 syntax. Declares every register the generated code of the Wiskel01 part writes or reads.
#ifndef WISKEL01_H
#define WISKEL01_H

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
// EA is bit 7 of this register, which works only because 0xA8 is divisible by 8. Its bit address,
// 0xAF, is distinct from the byte address 0xAF of USICR1.
sfr IE      = 0xA8;

// ---- peripherals (placeholders) -----------------------------------------------------------
sfr P0IO    = 0x84;
sfr P1IO    = 0x85;
sfr P2IO    = 0x86;
// Steps over 0x87, which PCON holds. The peripheral list also leaves out 0x90, 0xA0, 0xA8, 0xB0
// and 0xD0, where core registers sit.
sfr P3IO    = 0x88;
sfr P0PU    = 0x89;
sfr P1PU    = 0x8A;
sfr P2PU    = 0x8B;
sfr P3PU    = 0x8C;
sfr P0OD    = 0x8D;
sfr P1OD    = 0x8E;
sfr P2OD    = 0x8F;
sfr P3OD    = 0x91;
sfr P1DB    = 0x92;
// There is no separate P2DB or P3DB, and no P0DB.
sfr P23DB   = 0x93;
sfr P0FSR   = 0x94;
sfr P1FSRH  = 0x95;
sfr P1FSRL  = 0x96;
sfr P2FSRH  = 0x97;
sfr P2FSRL  = 0x98;
sfr P3FSR   = 0x99;
sfr OSCCR   = 0x9A;
sfr BITCR   = 0x9B;
sfr SCCR    = 0x9C;
sfr ADCCRL  = 0x9D;
sfr ADCCRH  = 0x9E;
sfr ADCDRH  = 0x9F;
// Not next to ADCDRH at 0x9F, because P2 holds 0xA0 between them. Code must read the two halves by
// name and not as neighbouring addresses.
sfr ADCDRL  = 0xA1;
sfr IE1     = 0xA2;
sfr IE2     = 0xA3;
sfr IE3     = 0xA4;
sfr BUZCR   = 0xA5;
sfr BUZDR   = 0xA6;
sfr CMPCR   = 0xA7;
sfr CMPPOL  = 0xA9;
sfr CMPNFCR = 0xAA;
sfr CMPFLAG = 0xAB;
sfr EIPOL0H = 0xAC;
sfr EIPOL0L = 0xAD;
sfr EIPOL1  = 0xAE;
sfr USICR1  = 0xAF;
sfr USICR2  = 0xB1;
sfr USICR3  = 0xB2;
sfr USICR4  = 0xB3;
sfr USISCLR = 0xB4;
sfr USISCHR = 0xB5;
sfr USISAR  = 0xB6;
sfr USIBD   = 0xB7;
sfr USIST1  = 0xB8;
sfr USIDR   = 0xB9;
sfr AMPCR   = 0xBA;
sfr T0CR    = 0xBB;
sfr T0DR    = 0xBC;
sfr T1CRH   = 0xBD;
sfr T1CRL   = 0xBE;
sfr T1ADRH  = 0xBF;
sfr T1ADRL  = 0xC0;
sfr T1BDRH  = 0xC1;
sfr T1BDRL  = 0xC2;
sfr T2CRH   = 0xC3;
sfr T2CRL   = 0xC4;
sfr T2ADRH  = 0xC5;
sfr T2ADRL  = 0xC6;
sfr T2BDRH  = 0xC7;
sfr T2BDRL  = 0xC8;
sfr T3CRH   = 0xC9;
sfr T3CRL   = 0xCA;
sfr T3ADRH  = 0xCB;
sfr T3ADRL  = 0xCC;
sfr T3BDRH  = 0xCD;
sfr T3BDRL  = 0xCE;
sfr T3CDRH  = 0xCF;
// Split from T3CDRH at 0xCF in the same way, with PSW at 0xD0 in between.
sfr T3CDRL  = 0xD1;
sfr T3PDRH  = 0xD2;
sfr T3PDRL  = 0xD3;
sfr T3OUTCRH= 0xD4;
sfr T3OUTCRL= 0xD5;
sfr T3DLY   = 0xD6;
sfr T3ADTDR = 0xD7;
sfr T3ADTCR = 0xD8;
sfr T3INTCR = 0xD9;
sfr T3IFR   = 0xDA;
sfr WDTCR   = 0xDB;
// Differs from WDTCR by one letter and one address, so a slip between the two still compiles.
sfr WDTC    = 0xDC;

// ---- bits ------------------------------------------------------------------------------
sbit EA     = IE^7;

// ---- interrupt enable helpers used by the generated main() -------------------------------
#define cli()   EA = 0
// The caller adds the semicolon.
#define sei()   EA = 1

#endif
