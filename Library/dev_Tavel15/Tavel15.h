// Brenlo sample register header: sample data, not a vendor file; the addresses are placeholders.
// Keil C51 syntax. Declares every register the generated code of the Tavel15 part writes or reads.
#ifndef TAVEL15_H
#define TAVEL15_H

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
sfr P0IO    = 0x84;
sfr P0PU    = 0x85;
sfr P0OD    = 0x86;
sfr P0DB    = 0x89;
sfr P1IO    = 0x8A;
sfr P1PU    = 0x8B;
sfr P1OD    = 0x8C;
sfr P2IO    = 0x8D;
sfr P2PU    = 0x8E;
sfr P2OD    = 0x8F;
sfr P0FSRH  = 0x91;
sfr P0FSRM  = 0x92;
sfr P0FSRL  = 0x93;
sfr P1FSR   = 0x94;
sfr XTFLSR  = 0x95;
sfr OSCCR   = 0x96;
sfr BITCR   = 0x97;
sfr SCCR    = 0x99;
sfr LIFSR   = 0x9A;
sfr ADCCRL  = 0x9B;
sfr ADCCRH  = 0x9C;
sfr ADCDRH  = 0x9D;
sfr ADCDRL  = 0x9E;
sfr IE1     = 0x9F;
sfr IE2     = 0xA1;
sfr IE3     = 0xA2;
sfr EIPOL0  = 0xA3;
sfr EIPOL1  = 0xA4;
sfr I2CSCLR = 0xA5;
sfr I2CSCHR = 0xA6;
sfr I2CSAR0 = 0xA7;
sfr I2CSAR1 = 0xA9;
sfr I2CCR   = 0xAA;
sfr T0CR    = 0xAB;
sfr T0DR    = 0xAC;
sfr T1CRH   = 0xAD;
sfr T1CRL   = 0xAE;
sfr T1ADRH  = 0xAF;
sfr T1ADRL  = 0xB1;
sfr T1BDRH  = 0xB2;
sfr T1BDRL  = 0xB3;
sfr T2CRH   = 0xB4;
sfr T2CRL   = 0xB5;
sfr T2ADRH  = 0xB6;
sfr T2ADRL  = 0xB7;
sfr T2BDRH  = 0xB9;
sfr T2BDRL  = 0xBA;
sfr USTCR1  = 0xBB;
sfr USTCR2  = 0xBC;
sfr USTCR3  = 0xBD;
sfr USTBD   = 0xBE;
sfr USTST   = 0xBF;
sfr USTDR   = 0xC1;
sfr WDTDR   = 0xC2;
sfr WDTCR   = 0xC3;
sfr WTCR    = 0xC4;
sfr WTDR    = 0xC5;

// ---- bits ------------------------------------------------------------------------------
sbit EA     = IE^7;

// ---- interrupt enable helpers used by the generated main() -------------------------------
#define cli()   EA = 0
#define sei()   EA = 1

#endif
