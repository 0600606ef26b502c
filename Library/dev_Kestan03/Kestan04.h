// Brenlo sample register header: sample data, not a vendor file; the addresses are placeholders.
// Keil C51 syntax. Declares every register the generated code of the Kestan04 part writes or reads.
#ifndef KESTAN04_H
#define KESTAN04_H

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
sfr IE      = 0xA8;

// ---- peripherals (placeholders) -----------------------------------------------------------
sfr P0IO    = 0x84;
sfr P1IO    = 0x85;
sfr P0PU    = 0x86;
sfr P1PU    = 0x88;
sfr P0OD    = 0x89;
sfr P1OD    = 0x8A;
sfr P01DB   = 0x8B;
sfr P0FSRH  = 0x8C;
sfr P0FSRL  = 0x8D;
sfr P1FSRH  = 0x8E;
sfr P1FSRL  = 0x8F;
sfr OSCCR   = 0x91;
sfr ADCCRL  = 0x92;
sfr ADCCRH  = 0x93;
sfr ADCDRH  = 0x94;
sfr ADCDRL  = 0x95;
sfr IE1     = 0x96;
sfr IE2     = 0x97;
sfr IE3     = 0x98;
sfr BITCR   = 0x99;
sfr EIPOL0  = 0x9A;
sfr EIPOL1  = 0x9B;
sfr LICR0   = 0x9C;
sfr LICR1   = 0x9D;
sfr TDLYRH  = 0x9E;
sfr TDLYRL  = 0x9F;
sfr TTXARH  = 0xA0;
sfr TTXARL  = 0xA1;
sfr TTXBRH  = 0xA2;
sfr TTXBRL  = 0xA3;
sfr TTXCRH  = 0xA4;
sfr TTXCRL  = 0xA5;
sfr TTXDRH  = 0xA6;
sfr TTXDRL  = 0xA7;
sfr TTXRRH  = 0xA9;
sfr TTXRRL  = 0xAA;
sfr TRXARH  = 0xAB;
sfr TRXARL  = 0xAC;
sfr TMINRH  = 0xAD;
sfr TMINRL  = 0xAE;
sfr TMAXRH  = 0xAF;
sfr TMAXRL  = 0xB0;
sfr TENDRH  = 0xB1;
sfr TENDRL  = 0xB2;
sfr T0CRH   = 0xB3;
sfr T0CRL   = 0xB4;
sfr T0ADRH  = 0xB5;
sfr T0ADRL  = 0xB6;
sfr T0BDRH  = 0xB7;
sfr T0BDRL  = 0xB8;
sfr T1CRH   = 0xB9;
sfr T1CRL   = 0xBA;
sfr T1ADRH  = 0xBB;
sfr T1ADRL  = 0xBC;
sfr T1BDRH  = 0xBD;
sfr T1BDRL  = 0xBE;
sfr USTCR1  = 0xBF;
sfr USTCR2  = 0xC0;
sfr USTCR3  = 0xC1;
sfr USTBD   = 0xC2;
sfr USTST   = 0xC3;
sfr USTDR   = 0xC4;
sfr WDTDR   = 0xC5;
sfr WDTCR   = 0xC6;
sfr MAXDRH  = 0xC7;
sfr MAXDRL  = 0xC8;
sfr MINDRH  = 0xC9;
sfr MINDRL  = 0xCA;
sfr DWMAT   = 0xCB;
sfr DWBNDL  = 0xCC;
sfr DWDECD  = 0xCD;
sfr DWINCM  = 0xCE;
sfr UPMAT   = 0xCF;
sfr UPBNDL  = 0xD1;
sfr UPINCD  = 0xD2;
sfr UPDECM  = 0xD3;
sfr SIRENCR = 0xD4;

// ---- bits ------------------------------------------------------------------------------
sbit EA     = IE^7;

// ---- interrupt enable helpers used by the generated main() -------------------------------
#define cli()   EA = 0
#define sei()   EA = 1

#endif
